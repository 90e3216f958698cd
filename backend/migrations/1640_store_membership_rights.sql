-- A store's rows are for its people: the managers of its organisation (owners, admins,
-- super administrators) and the members given that store on its Members sheet. Until now
-- every store check asked for organisation membership only, so a member taken off a store
-- kept reading and writing it, and a member given no store reached every store of the
-- organisation. Every store policy and procedure asks one of the functions below; they
-- all answer from the same rule, so removing a store membership ends the member's reads,
-- writes, procedure calls and realtime changes for that store at once.

-- A manager's role is read as the account pages read it, whatever its case.
CREATE OR REPLACE FUNCTION app_public.is_org_manager(p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.is_super_admin() OR lower(coalesce(app_public.org_role(p_org_id), '')) IN ('owner', 'admin')
$$;

-- Whether an account reaches a store: the one rule. Also asked for an account other than
-- the caller's, where a server-side step finishes what a member began.
CREATE FUNCTION app_public.user_reaches_store(p_user_id uuid, p_store_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT p_user_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM app_public.stores s
     WHERE s.id = p_store_id
       AND (EXISTS (SELECT 1 FROM app_public.super_admins a WHERE a.user_id = p_user_id)
            OR EXISTS (SELECT 1 FROM app_public.org_members m
                        WHERE m.org_id = s.org_id AND m.user_id = p_user_id AND lower(m.role) IN ('owner', 'admin'))
            OR EXISTS (SELECT 1 FROM app_public.store_members sm
                        WHERE sm.store_id = s.id AND sm.user_id = p_user_id)))
$$;

CREATE OR REPLACE FUNCTION app_public.is_store_member(p_store_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.user_reaches_store(auth.uid(), p_store_id)
$$;

-- The caller's stores as one array: the organisations they manage, every store for a
-- super administrator, and their own store memberships. Asked once per statement.
CREATE OR REPLACE FUNCTION app_public.member_store_ids() RETURNS uuid[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  WITH me AS (SELECT auth.uid() AS uid, app_public.is_super_admin() AS platform)
  SELECT coalesce(array_agg(s.id), '{}')
    FROM app_public.stores s, me
   WHERE me.uid IS NOT NULL
     AND (me.platform
          OR EXISTS (SELECT 1 FROM app_public.org_members m
                      WHERE m.org_id = s.org_id AND m.user_id = me.uid AND lower(m.role) IN ('owner', 'admin'))
          OR EXISTS (SELECT 1 FROM app_public.store_members sm WHERE sm.store_id = s.id AND sm.user_id = me.uid))
$$;

CREATE OR REPLACE FUNCTION app_public.item_rollup_member_stores() RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT unnest(app_public.member_store_ids())
$$;

-- The store row itself: the same people. Managers still read every store of their
-- organisation; a plain member reads the stores their list shows.
DROP POLICY stores_select ON app_public.stores;
CREATE POLICY stores_select ON app_public.stores FOR SELECT TO authenticated
  USING (app_public.is_store_member(id));

-- The published guest record is written by the store's people, not by every member of
-- its organisation.
DROP POLICY online_settings_staff ON app_public.online_settings;
CREATE POLICY online_settings_staff ON app_public.online_settings FOR ALL TO authenticated
  USING (EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id::text = store_id AND app_public.is_store_member(s.id)))
  WITH CHECK (EXISTS (SELECT 1 FROM app_public.stores s
                      WHERE s.id::text = store_id AND app_public.is_store_member(s.id)));

CREATE OR REPLACE FUNCTION app_public.online_settings_require_member(p_store_id text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM app_public.stores s
                 WHERE s.id::text = p_store_id AND app_public.is_store_member(s.id)) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
END
$$;

-- A store's member list is for the store's people and the platform.
CREATE OR REPLACE VIEW app_public.store_members_v AS
  SELECT sm.store_id, sm.user_id, p.email, p.phone, p.display_name, sm.role
  FROM app_public.store_members sm
  JOIN app_public.stores s ON s.id = sm.store_id
  LEFT JOIN app_public.user_profiles p ON p.user_id = sm.user_id
  WHERE app_public.is_store_member(s.id) OR app_public.is_super_admin();

-- Instagram's callback finishes a login a member began: it still needs that member to
-- reach the store.
CREATE OR REPLACE FUNCTION app_public.instagram_complete_connect(p_state text, p_username text, p_user_id text,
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
  IF NOT app_public.user_reaches_store(v_state.user_id, v_state.store_id) THEN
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

REVOKE EXECUTE ON FUNCTION app_public.user_reaches_store(uuid, uuid), app_public.is_store_member(uuid), app_public.member_store_ids(),
  app_public.item_rollup_member_stores(), app_public.online_settings_require_member(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.is_store_member(uuid), app_public.member_store_ids(),
  app_public.item_rollup_member_stores() TO authenticated, service_role;
