-- A guest signed in to the ordering site (outside the store's organisation) adds a
-- receipt of a store as an anonymous guest does: never listing, reading back,
-- overwriting or deleting one.
CREATE POLICY receipts_signed_in_guest_add ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (bucket_id = 'receipts' AND app_public.is_receipt_path_of_store(name));
-- The upload reads back the id of the row it inserts, and only that row.
CREATE POLICY receipts_signed_in_guest_own_insert ON storage.objects FOR SELECT TO authenticated
  USING (bucket_id = 'receipts' AND owner = auth.uid() AND created_at = now());
