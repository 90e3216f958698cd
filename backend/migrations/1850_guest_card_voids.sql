-- A guest card charge the store gives back: when, under which void reference and by
-- whom. Recorded once, so a repeated void gives nothing back twice.
ALTER TABLE app_public.online_card_charges
  ADD COLUMN IF NOT EXISTS voided_at timestamptz,
  ADD COLUMN IF NOT EXISTS void_transaction_id text,
  ADD COLUMN IF NOT EXISTS voided_by uuid;
