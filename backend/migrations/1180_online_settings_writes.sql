-- The staff's writes into a store's published record: the public settings, the order
-- template and the menu, each with its stamp, and the two channel switches. The row is
-- made by the first write; only members of the store's organisation may write.

CREATE FUNCTION app_public.online_settings_require_member(p_store_id text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM app_public.stores s
                 WHERE s.id::text = p_store_id AND app_public.is_org_member(s.org_id)) THEN
    RAISE EXCEPTION 'not a member of this store''s organisation' USING ERRCODE = '42501';
  END IF;
END
$$;

CREATE FUNCTION app_public.online_settings_require_object(p_value jsonb, p_name text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF p_value IS NULL OR jsonb_typeof(p_value) <> 'object' THEN
    RAISE EXCEPTION '% must be an object', p_name USING ERRCODE = '22023';
  END IF;
END
$$;

-- A publish never sends the channel switches: the stored ones stay, whatever it sends.
CREATE FUNCTION app_public.update_online_settings(p_store_id text, p_settings jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_sent jsonb;
BEGIN
  PERFORM app_public.online_settings_require_member(p_store_id);
  PERFORM app_public.online_settings_require_object(p_settings, 'p_settings');
  v_sent := p_settings - 'online_open' - 'scan_order_open';
  INSERT INTO app_public.online_settings AS o (store_id, settings, settings_last_synced_at)
  VALUES (p_store_id, v_sent, now())
  ON CONFLICT (store_id) DO UPDATE
    SET settings = v_sent || jsonb_strip_nulls(jsonb_build_object(
                               'online_open', o.settings -> 'online_open',
                               'scan_order_open', o.settings -> 'scan_order_open')),
        settings_last_synced_at = now();
END
$$;

CREATE FUNCTION app_public.update_online_order_template(p_store_id text, p_order_template jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.online_settings_require_member(p_store_id);
  PERFORM app_public.online_settings_require_object(p_order_template, 'p_order_template');
  INSERT INTO app_public.online_settings AS o (store_id, order_template, order_template_last_synced_at)
  VALUES (p_store_id, p_order_template, now())
  ON CONFLICT (store_id) DO UPDATE
    SET order_template = p_order_template, order_template_last_synced_at = now();
END
$$;

CREATE FUNCTION app_public.update_online_menu(p_store_id text, p_menu jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.online_settings_require_member(p_store_id);
  PERFORM app_public.online_settings_require_object(p_menu, 'p_menu');
  INSERT INTO app_public.online_settings AS o (store_id, menu, menu_last_synced_at)
  VALUES (p_store_id, p_menu, now())
  ON CONFLICT (store_id) DO UPDATE
    SET menu = p_menu, menu_last_synced_at = now();
END
$$;

-- Exactly one channel key with a boolean; only that key of settings changes.
CREATE FUNCTION app_public.patch_online_settings(p_store_id text, p_patch jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_key text;
BEGIN
  PERFORM app_public.online_settings_require_member(p_store_id);
  PERFORM app_public.online_settings_require_object(p_patch, 'p_patch');
  IF (SELECT count(*) FROM jsonb_object_keys(p_patch)) <> 1 THEN
    RAISE EXCEPTION 'p_patch must hold exactly one key' USING ERRCODE = '22023';
  END IF;
  SELECT k INTO v_key FROM jsonb_object_keys(p_patch) k;
  IF v_key NOT IN ('online_open', 'scan_order_open') OR jsonb_typeof(p_patch -> v_key) <> 'boolean' THEN
    RAISE EXCEPTION 'p_patch may only set online_open or scan_order_open to a boolean' USING ERRCODE = '22023';
  END IF;
  INSERT INTO app_public.online_settings AS o (store_id, settings)
  VALUES (p_store_id, p_patch)
  ON CONFLICT (store_id) DO UPDATE
    SET settings = o.settings || p_patch;
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.online_settings_require_member(text),
  app_public.update_online_settings(text, jsonb), app_public.update_online_order_template(text, jsonb),
  app_public.update_online_menu(text, jsonb), app_public.patch_online_settings(text, jsonb) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.update_online_settings(text, jsonb),
  app_public.update_online_order_template(text, jsonb), app_public.update_online_menu(text, jsonb),
  app_public.patch_online_settings(text, jsonb) TO authenticated, service_role;
