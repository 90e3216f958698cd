-- Tips guests pay through the receipt's QR code. The backend's tip-page functions write
-- them; stations of the store only read them.
CREATE TABLE app_public.tip_payments (
  id text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  order_id text NOT NULL,
  tip_amount numeric NOT NULL DEFAULT 0,
  gateway text,
  last4 text,
  status text NOT NULL,
  paid_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX tip_payments_store_created ON app_public.tip_payments (store_id, created_at);

ALTER TABLE app_public.tip_payments ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.tip_payments TO authenticated;
GRANT ALL ON app_public.tip_payments TO service_role;
CREATE POLICY tip_payments_read ON app_public.tip_payments FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));
