-- The guest pages name a table by the name its store published for it.
CREATE OR REPLACE FUNCTION app_public.guest_settings_keys() RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[
    'store_name', 'store_phone', 'store_addr1', 'store_addr2', 'store_city', 'store_state', 'store_zip',
    'store_lat', 'store_long', 'store_hours', 'enable_qr_scanning', 'require_phone', 'credit_pay',
    'cash_pay', 'pay_before_order', 'auto_confirm_order', 'prep_time', 'email_receipt', 'text_receipt',
    'online_fees', 'online_fee', 'online_cd', 'online_delivery_fee', 'delivery_fees', 'by_distance',
    'store_radius', 'tip_presets', 'allow_customer_note', 'store_gallery', 'store_icon', 'day_start',
    'site_url', 'selected_lan2', 'online_open', 'scan_order_open', 'online_require_otp',
    'online_time_slot_interval', 'online_lead_time_minutes', 'online_pickup_enabled', 'online_delivery_enabled',
    'store_timezone', 'table_names']
$$;
