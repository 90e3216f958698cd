-- Guests no longer file receipts, so the check of a guest's upload goes. On a database
-- that still holds the guest upload policies (they are dropped later on a fresh one),
-- they refuse every row first, so nothing depends on the check.
DO $$
DECLARE
  v_name text;
BEGIN
  FOREACH v_name IN ARRAY ARRAY['receipts_guest_add', 'receipts_signed_in_guest_add'] LOOP
    IF EXISTS (SELECT 1 FROM pg_policies WHERE schemaname = 'storage' AND tablename = 'objects'
               AND policyname = v_name) THEN
      EXECUTE format('ALTER POLICY %I ON storage.objects WITH CHECK (false)', v_name);
    END IF;
  END LOOP;
END
$$;
DROP FUNCTION IF EXISTS app_public.guest_receipt_upload_ok(text, jsonb);
