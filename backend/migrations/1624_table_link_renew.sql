-- A table's link can be withdrawn: a new token for each named table, so whoever scanned
-- the old code (and kept the link) can no longer order to that table. The old token is
-- refused from the moment this commits. Members of the store only; answers each table's
-- new token.
CREATE FUNCTION app_public.renew_table_link_tokens(p_store_id text, p_table_ids text[]) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_new jsonb;
BEGIN
  IF p_table_ids IS NULL OR cardinality(p_table_ids) = 0
     OR EXISTS (SELECT 1 FROM unnest(p_table_ids) t WHERE coalesce(t, '') = '') THEN
    RAISE EXCEPTION 'a table id is required' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id::text = p_store_id
                 AND app_public.is_store_member(s.id)) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  SELECT jsonb_object_agg(t, replace(gen_random_uuid()::text, '-', '')) INTO v_new
  FROM (SELECT DISTINCT t FROM unnest(p_table_ids) t) ids;
  INSERT INTO app_public.online_settings AS o (store_id) VALUES (p_store_id) ON CONFLICT (store_id) DO NOTHING;
  UPDATE app_public.online_settings SET table_tokens = table_tokens || v_new WHERE store_id = p_store_id;
  RETURN v_new;
END
$$;
REVOKE ALL ON FUNCTION app_public.renew_table_link_tokens(text, text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.renew_table_link_tokens(text, text[]) TO authenticated, service_role;
