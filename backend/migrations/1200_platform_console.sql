-- The platform console: platform-wide settings kept by super administrators, the
-- per-store organisation settings (payment gateway and its credentials), the user list
-- and the super-administrator right, and organisations renamed or deleted from the
-- console. The settings tables are reached only through the procedures below.

CREATE TABLE app_public.platform_settings (
  id text PRIMARY KEY CHECK (btrim(id) <> ''),
  label text NOT NULL,
  description text,
  value text,
  value_type text NOT NULL DEFAULT 'text',
  is_sensitive boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now(),
  updated_by uuid
);
ALTER TABLE app_public.platform_settings ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.platform_settings FROM anon, authenticated;
GRANT ALL ON app_public.platform_settings TO service_role;

CREATE FUNCTION app_public.require_super_admin() RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.is_super_admin() THEN
    RAISE EXCEPTION 'super admin access required' USING ERRCODE = '42501';
  END IF;
END
$$;

CREATE FUNCTION app_public.get_all_platform_settings()
RETURNS TABLE (id text, label text, description text, value text, value_type text, is_sensitive boolean,
               updated_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_super_admin();
  RETURN QUERY SELECT s.id, s.label, s.description, s.value, s.value_type, s.is_sensitive, s.updated_at
               FROM app_public.platform_settings s ORDER BY s.id;
END
$$;

CREATE FUNCTION app_public.upsert_platform_setting(p_id text, p_label text, p_value text, p_description text,
                                                   p_value_type text, p_is_sensitive boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_super_admin();
  INSERT INTO app_public.platform_settings AS s (id, label, description, value, value_type, is_sensitive,
                                                 updated_at, updated_by)
  VALUES (p_id, p_label, p_description, p_value, coalesce(p_value_type, 'text'), coalesce(p_is_sensitive, false),
          now(), auth.uid())
  ON CONFLICT (id) DO UPDATE
    SET label = EXCLUDED.label, description = EXCLUDED.description, value = EXCLUDED.value,
        value_type = EXCLUDED.value_type, is_sensitive = EXCLUDED.is_sensitive, updated_at = now(),
        updated_by = auth.uid();
END
$$;

CREATE FUNCTION app_public.delete_platform_setting(p_id text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_super_admin();
  DELETE FROM app_public.platform_settings WHERE id = p_id;
END
$$;

-- One setting for any signed-in user. A sensitive value goes only to super
-- administrators; anyone else learns only whether it is set. Null when there is none.
CREATE FUNCTION app_public.get_platform_setting(p_setting_id text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  s app_public.platform_settings;
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'not signed in' USING ERRCODE = '42501';
  END IF;
  SELECT * INTO s FROM app_public.platform_settings WHERE id = p_setting_id;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  IF s.is_sensitive AND NOT app_public.is_super_admin() THEN
    s.value := CASE WHEN coalesce(s.value, '') = '' THEN '' ELSE '********' END;
  END IF;
  RETURN jsonb_build_object('id', s.id, 'label', s.label, 'value', s.value, 'value_type', s.value_type,
                            'is_sensitive', s.is_sensitive);
END
$$;

CREATE TABLE app_public.org_store_settings (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  id text NOT NULL CHECK (btrim(id) <> ''),
  label text NOT NULL,
  description text,
  value text,
  value_type text,
  -- json, not jsonb: the options keep their keys in the order written.
  options json,
  -- Rows come back in the order they were first written.
  position bigint GENERATED ALWAYS AS IDENTITY,
  updated_at timestamptz NOT NULL DEFAULT now(),
  updated_by uuid,
  PRIMARY KEY (store_id, id)
);
ALTER TABLE app_public.org_store_settings ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.org_store_settings FROM anon, authenticated;
GRANT ALL ON app_public.org_store_settings TO service_role;

-- The store's organisation, or null for a store that does not exist.
CREATE FUNCTION app_public.store_org(p_store_id uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT s.org_id FROM app_public.stores s WHERE s.id = p_store_id
$$;

-- Managers of the store's organisation, super administrators included.
CREATE FUNCTION app_public.require_store_manager(p_store_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_org uuid := app_public.store_org(p_store_id);
BEGIN
  IF v_org IS NULL OR NOT app_public.is_org_manager(v_org) THEN
    RAISE EXCEPTION 'store not found' USING ERRCODE = '42501';
  END IF;
END
$$;

-- The credentials document without any record's password; null when it is not a JSON object.
CREATE FUNCTION app_public.magensa_without_passwords(p_value text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = app_public, pg_temp AS $$
DECLARE
  v jsonb;
BEGIN
  v := p_value::jsonb;
  IF jsonb_typeof(v) <> 'object' THEN
    RETURN NULL;
  END IF;
  IF jsonb_typeof(v -> 'records') = 'array' THEN
    v := jsonb_set(v, '{records}',
                   (SELECT coalesce(jsonb_agg(CASE WHEN jsonb_typeof(r) = 'object' THEN r - 'password' ELSE r END
                                              ORDER BY ord), '[]'::jsonb)
                    FROM jsonb_array_elements(v -> 'records') WITH ORDINALITY AS e(r, ord)));
  END IF;
  RETURN v::text;
EXCEPTION WHEN others THEN
  RETURN NULL;
END
$$;

-- Managers read the rows as stored; the store's other members read the credentials
-- without passwords, which no store page shows.
CREATE FUNCTION app_public.get_org_store_settings(p_store_id uuid)
RETURNS TABLE (store_id uuid, id text, label text, description text, value text, value_type text,
               options json, updated_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_org uuid := app_public.store_org(p_store_id);
  v_manager boolean;
BEGIN
  v_manager := v_org IS NOT NULL AND app_public.is_org_manager(v_org);
  IF NOT v_manager AND NOT (v_org IS NOT NULL AND app_public.is_store_member(p_store_id)) THEN
    RAISE EXCEPTION 'store not found' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT o.store_id, o.id, o.label, o.description,
           CASE WHEN o.id = 'magensa_credentials' AND NOT v_manager
                THEN app_public.magensa_without_passwords(o.value) ELSE o.value END,
           o.value_type, o.options, o.updated_at
    FROM app_public.org_store_settings o WHERE o.store_id = p_store_id ORDER BY o.position;
END
$$;

CREATE FUNCTION app_public.upsert_org_store_setting(p_store_id uuid, p_id text, p_label text, p_value text,
                                                    p_description text, p_value_type text, p_options json)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_store_manager(p_store_id);
  INSERT INTO app_public.org_store_settings AS o (store_id, id, label, description, value, value_type, options,
                                                  updated_at, updated_by)
  VALUES (p_store_id, p_id, p_label, p_description, p_value, p_value_type,
          CASE WHEN json_typeof(p_options) = 'null' THEN NULL ELSE p_options END, now(), auth.uid())
  ON CONFLICT (store_id, id) DO UPDATE
    SET label = EXCLUDED.label, description = EXCLUDED.description, value = EXCLUDED.value,
        value_type = EXCLUDED.value_type, options = EXCLUDED.options, updated_at = now(), updated_by = auth.uid();
END
$$;

CREATE FUNCTION app_public.delete_org_store_setting(p_store_id uuid, p_setting_id text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_store_manager(p_store_id);
  DELETE FROM app_public.org_store_settings o WHERE o.store_id = p_store_id AND o.id = p_setting_id;
END
$$;

-- What a guest page needs to offer card checkout: the gateway and whether it is set up,
-- never a credential. CodePay needs both numbers; Magensa an active credential record.
CREATE FUNCTION app_public.get_payment_gateway_info(p_store_id uuid) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_gateway text;
  v_doc jsonb;
  v_configured boolean := false;
BEGIN
  SELECT nullif(btrim(o.value), '') INTO v_gateway FROM app_public.org_store_settings o
  WHERE o.store_id = p_store_id AND o.id = 'payment_gateway';
  v_gateway := coalesce(v_gateway, 'magensa');
  IF v_gateway = 'codepay' THEN
    SELECT count(*) = 2 INTO v_configured FROM app_public.org_store_settings o
    WHERE o.store_id = p_store_id AND o.id IN ('codepay_merchant_no', 'codepay_store_no')
      AND btrim(coalesce(o.value, '')) <> '';
  ELSE
    BEGIN
      SELECT o.value::jsonb INTO v_doc FROM app_public.org_store_settings o
      WHERE o.store_id = p_store_id AND o.id = 'magensa_credentials';
    EXCEPTION WHEN others THEN
      v_doc := NULL;
    END;
    IF jsonb_typeof(v_doc) = 'object' AND jsonb_typeof(v_doc -> 'active_id') = 'string'
       AND jsonb_typeof(v_doc -> 'records') = 'array' THEN
      SELECT EXISTS (SELECT 1 FROM jsonb_array_elements(v_doc -> 'records') r
                     WHERE jsonb_typeof(r) = 'object' AND r ->> 'id' = v_doc ->> 'active_id')
      INTO v_configured;
    END IF;
  END IF;
  RETURN jsonb_build_object('payment_gateway', v_gateway, 'cc_gateway_configured', v_configured);
END
$$;

-- Every account with its profile, for super administrators; nobody else sees a row.
CREATE VIEW app_public.user_profiles_admin_v AS
  SELECT p.user_id, p.email, p.phone, p.display_name,
         EXISTS (SELECT 1 FROM app_public.super_admins a WHERE a.user_id = p.user_id) AS is_super_admin,
         p.updated_at
  FROM app_public.user_profiles p
  WHERE app_public.is_super_admin();
REVOKE ALL ON app_public.user_profiles_admin_v FROM anon, authenticated;
GRANT SELECT ON app_public.user_profiles_admin_v TO authenticated, service_role;

CREATE FUNCTION app_public.grant_super_admin(p_user_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_super_admin();
  INSERT INTO app_public.super_admins (user_id) VALUES (p_user_id) ON CONFLICT DO NOTHING;
END
$$;

CREATE FUNCTION app_public.revoke_super_admin(p_user_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_super_admin();
  DELETE FROM app_public.super_admins WHERE user_id = p_user_id;
END
$$;

-- The console renames and deletes any organisation; reading them all is already allowed.
CREATE POLICY organizations_platform_update ON app_public.organizations FOR UPDATE TO authenticated
  USING (app_public.is_super_admin()) WITH CHECK (app_public.is_super_admin());
CREATE POLICY organizations_platform_delete ON app_public.organizations FOR DELETE TO authenticated
  USING (app_public.is_super_admin());

REVOKE EXECUTE ON FUNCTION app_public.require_super_admin(), app_public.get_all_platform_settings(),
  app_public.upsert_platform_setting(text, text, text, text, text, boolean),
  app_public.delete_platform_setting(text), app_public.get_platform_setting(text),
  app_public.store_org(uuid), app_public.require_store_manager(uuid),
  app_public.magensa_without_passwords(text), app_public.get_org_store_settings(uuid),
  app_public.upsert_org_store_setting(uuid, text, text, text, text, text, json),
  app_public.delete_org_store_setting(uuid, text), app_public.get_payment_gateway_info(uuid),
  app_public.grant_super_admin(uuid), app_public.revoke_super_admin(uuid)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.get_all_platform_settings(),
  app_public.upsert_platform_setting(text, text, text, text, text, boolean),
  app_public.delete_platform_setting(text), app_public.get_platform_setting(text),
  app_public.get_org_store_settings(uuid),
  app_public.upsert_org_store_setting(uuid, text, text, text, text, text, json),
  app_public.delete_org_store_setting(uuid, text), app_public.get_payment_gateway_info(uuid),
  app_public.grant_super_admin(uuid), app_public.revoke_super_admin(uuid)
  TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION app_public.get_payment_gateway_info(uuid) TO anon;
