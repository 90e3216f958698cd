-- The store's Instagram account: its credentials (never readable by clients), the log
-- of posting attempts (read by the store's members) and the single-use states that tie
-- a login in the browser to the store and the member who started it.

CREATE TABLE app_public.instagram_accounts (
  store_id uuid PRIMARY KEY REFERENCES app_public.stores (id) ON DELETE CASCADE,
  username text NOT NULL,
  user_id text NOT NULL,
  access_token text NOT NULL,
  expires_at timestamptz,
  connected_by uuid,
  connected_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE app_public.instagram_accounts ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.instagram_accounts FROM anon, authenticated;
GRANT ALL ON app_public.instagram_accounts TO service_role;

CREATE TABLE app_public.instagram_post_log (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  status text NOT NULL,
  caption text,
  error text,
  image_url text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX instagram_post_log_store_time ON app_public.instagram_post_log (store_id, created_at DESC);
ALTER TABLE app_public.instagram_post_log ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.instagram_post_log TO authenticated;
GRANT ALL ON app_public.instagram_post_log TO service_role;
CREATE POLICY instagram_post_log_member ON app_public.instagram_post_log FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

CREATE TABLE app_public.instagram_connect_states (
  token text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  user_id uuid NOT NULL,
  expires_at timestamptz NOT NULL,
  used_at timestamptz
);
ALTER TABLE app_public.instagram_connect_states ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.instagram_connect_states FROM anon, authenticated;
GRANT ALL ON app_public.instagram_connect_states TO service_role;

CREATE FUNCTION app_public.instagram_require_member(p_store_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.is_store_member(p_store_id) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
END
$$;

-- What the page may know of the account: never the token.
CREATE FUNCTION app_public.get_instagram_credentials(p_store_id uuid) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_account app_public.instagram_accounts;
BEGIN
  PERFORM app_public.instagram_require_member(p_store_id);
  SELECT * INTO v_account FROM app_public.instagram_accounts WHERE store_id = p_store_id;
  RETURN jsonb_build_object(
    'username', v_account.username,
    'user_id', v_account.user_id,
    'expires_at', v_account.expires_at,
    'app_id', (SELECT s.value FROM app_public.platform_settings s WHERE s.id = 'instagram_app_id'));
END
$$;

-- A login's state: good once, for ten minutes, for this store and this member.
CREATE FUNCTION app_public.instagram_begin_connect(p_store_id uuid) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_token text := replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '');
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'sign-in required' USING ERRCODE = '42501';
  END IF;
  PERFORM app_public.instagram_require_member(p_store_id);
  DELETE FROM app_public.instagram_connect_states WHERE expires_at < now() - interval '1 day';
  INSERT INTO app_public.instagram_connect_states (token, store_id, user_id, expires_at)
  VALUES (v_token, p_store_id, auth.uid(), now() + interval '10 minutes');
  RETURN v_token;
END
$$;

-- The callback's half: takes a live, unused state once and stores the account for its
-- store, provided the member who began the login still belongs to it.
CREATE FUNCTION app_public.instagram_complete_connect(p_state text, p_username text, p_user_id text,
                                                      p_access_token text, p_expires_at timestamptz)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_state app_public.instagram_connect_states;
BEGIN
  UPDATE app_public.instagram_connect_states SET used_at = now()
    WHERE token = p_state AND used_at IS NULL AND expires_at > now()
    RETURNING * INTO v_state;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'unknown, used or expired state' USING ERRCODE = '42501';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM app_public.stores s JOIN app_public.org_members m ON m.org_id = s.org_id
                 WHERE s.id = v_state.store_id AND m.user_id = v_state.user_id) THEN
    RAISE EXCEPTION 'the member left the store' USING ERRCODE = '42501';
  END IF;
  INSERT INTO app_public.instagram_accounts AS a (store_id, username, user_id, access_token, expires_at, connected_by)
  VALUES (v_state.store_id, p_username, p_user_id, p_access_token, p_expires_at, v_state.user_id)
  ON CONFLICT (store_id) DO UPDATE SET username = EXCLUDED.username, user_id = EXCLUDED.user_id,
    access_token = EXCLUDED.access_token, expires_at = EXCLUDED.expires_at, connected_by = EXCLUDED.connected_by,
    connected_at = now();
  RETURN v_state.store_id;
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.instagram_require_member(uuid), app_public.get_instagram_credentials(uuid),
  app_public.instagram_begin_connect(uuid),
  app_public.instagram_complete_connect(text, text, text, text, timestamptz) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.instagram_require_member(uuid), app_public.get_instagram_credentials(uuid),
  app_public.instagram_begin_connect(uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION app_public.instagram_complete_connect(text, text, text, text, timestamptz) TO service_role;
