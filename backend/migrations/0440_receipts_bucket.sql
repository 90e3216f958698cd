-- Customer receipts sent by text and e-mail: a private bucket whose objects sit under
-- "<store id>/<ms>_....pdf". Members of the store's organisation write and read their
-- stores' receipts; a guest page may only add a new receipt of an existing store, never
-- list, read back, overwrite or delete one.
INSERT INTO storage.buckets (id, name, public) VALUES ('receipts', 'receipts', false) ON CONFLICT (id) DO NOTHING;

CREATE FUNCTION app_public.is_receipt_path_of_store(p_name text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT CASE
    WHEN p_name ~ '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}/[0-9]+(_[A-Za-z0-9-]+)*\.pdf$'
      THEN EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id = ((storage.foldername(p_name))[1])::uuid)
    ELSE false
  END
$$;
REVOKE EXECUTE ON FUNCTION app_public.is_receipt_path_of_store(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.is_receipt_path_of_store(text) TO anon, authenticated, service_role;

CREATE POLICY receipts_store_members ON storage.objects FOR ALL TO authenticated
  USING (bucket_id = 'receipts' AND app_public.is_log_object_of_member(name))
  WITH CHECK (bucket_id = 'receipts' AND app_public.is_log_object_of_member(name));

CREATE POLICY receipts_guest_add ON storage.objects FOR INSERT TO anon
  WITH CHECK (bucket_id = 'receipts' AND app_public.is_receipt_path_of_store(name));
-- The upload reads back the id of the row it inserts; a guest sees no other row: rows
-- made by guests in earlier transactions carry an earlier time.
CREATE POLICY receipts_guest_own_insert ON storage.objects FOR SELECT TO anon
  USING (bucket_id = 'receipts' AND owner IS NULL AND created_at = now());
