-- The sign-in codes written to the local outbox after row :last, as run.sh prints them:
-- id, recipient (an e-mail address or a phone number) and the six-digit code. E-mail and
-- SMS codes alike, so a guest who asked for a text can sign in too.
SELECT id, recipient, substring(body from '[0-9]{6}') FROM dev.outbox
WHERE id > :last
  AND ((channel = 'email' AND subject = 'Your Kestrio sign-in code')
       OR (channel = 'sms' AND body LIKE 'Your Kestrio code is %'))
ORDER BY id
