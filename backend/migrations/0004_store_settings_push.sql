-- A station pushes a settings document only over the revision it last applied, so
-- another station's newer write is never overwritten unseen. The answer says whether
-- the row was written and gives the row's revision either way. Runs with the caller's
-- rights: the row-level policy of store_settings decides who may write.
CREATE FUNCTION app_public.push_store_setting(p_store_id uuid, p_id text, p_payload jsonb, p_base_rev bigint)
RETURNS jsonb
LANGUAGE plpgsql SET search_path = app_public, pg_temp AS $$
DECLARE
  v_rev bigint;
BEGIN
  SELECT s.cloud_rev INTO v_rev FROM app_public.store_settings s
  WHERE s.store_id = p_store_id AND s.id = p_id FOR UPDATE;
  IF NOT FOUND THEN
    INSERT INTO app_public.store_settings (store_id, id, payload) VALUES (p_store_id, p_id, p_payload)
    ON CONFLICT (store_id, id) DO NOTHING
    RETURNING cloud_rev INTO v_rev;
    IF v_rev IS NULL THEN
      -- Another station created the row at the same moment.
      SELECT s.cloud_rev INTO v_rev FROM app_public.store_settings s WHERE s.store_id = p_store_id AND s.id = p_id;
      RETURN jsonb_build_object('applied', false, 'cloud_rev', v_rev);
    END IF;
    RETURN jsonb_build_object('applied', true, 'cloud_rev', v_rev);
  END IF;
  IF v_rev IS DISTINCT FROM coalesce(p_base_rev, 0) THEN
    RETURN jsonb_build_object('applied', false, 'cloud_rev', v_rev);
  END IF;
  UPDATE app_public.store_settings s SET payload = p_payload
  WHERE s.store_id = p_store_id AND s.id = p_id
  RETURNING s.cloud_rev INTO v_rev;
  RETURN jsonb_build_object('applied', true, 'cloud_rev', v_rev);
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.push_store_setting(uuid, text, jsonb, bigint) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.push_store_setting(uuid, text, jsonb, bigint) TO authenticated, service_role;
