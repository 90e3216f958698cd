-- A guest's upload into "receipts" is a receipt: a PDF of at most 2 MB, named after an
-- order with lines that the guest placed (its owner, or the holder of its secret or its
-- table's token, sent in the headers "x-order-secret" and "x-table-token"), and at most
-- five for one order. Anything else is refused before anything is stored. Members of
-- the store keep their own policy.
CREATE FUNCTION app_public.guest_receipt_upload_ok(p_name text, p_metadata jsonb) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_parts text[];
  v_headers jsonb;
BEGIN
  v_parts := regexp_match(p_name, '^([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})'
                                  '/[0-9]{1,16}_([0-9A-Za-z-]{1,64})(_[0-9A-Za-z-]{1,20})?\.pdf$');
  IF v_parts IS NULL OR p_metadata IS NULL OR p_metadata ->> 'mimetype' IS DISTINCT FROM 'application/pdf'
     OR jsonb_typeof(p_metadata -> 'size') IS DISTINCT FROM 'number'
     OR (p_metadata ->> 'size')::numeric > 2097152 THEN
    RETURN false;
  END IF;
  BEGIN
    v_headers := nullif(current_setting('request.headers', true), '')::jsonb;
  EXCEPTION WHEN others THEN
    v_headers := NULL;
  END;
  IF NOT app_public.guest_placed_order(v_parts[1], v_parts[2], auth.uid(), v_headers ->> 'x-order-secret',
                                       v_headers ->> 'x-table-token') THEN
    RETURN false;
  END IF;
  -- Parallel uploads for one order are counted one after the other.
  PERFORM pg_advisory_xact_lock(hashtext('guest receipt files of ' || v_parts[2]));
  RETURN (SELECT count(*) FROM storage.objects o
          WHERE o.bucket_id = 'receipts' AND o.name LIKE v_parts[1] || '/%'
            AND (regexp_match(o.name, '^[^/]+/[0-9]+_([0-9A-Za-z-]+)'))[1] = v_parts[2]) < 5;
END
$$;
REVOKE ALL ON FUNCTION app_public.guest_receipt_upload_ok(text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_receipt_upload_ok(text, jsonb) TO anon, authenticated, service_role;

DROP POLICY receipts_guest_add ON storage.objects;
CREATE POLICY receipts_guest_add ON storage.objects FOR INSERT TO anon
  WITH CHECK (bucket_id = 'receipts' AND app_public.guest_receipt_upload_ok(name, metadata));
DROP POLICY receipts_signed_in_guest_add ON storage.objects;
CREATE POLICY receipts_signed_in_guest_add ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (bucket_id = 'receipts' AND app_public.guest_receipt_upload_ok(name, metadata));
