-- Organisations and their stores as the account pages manage them: store slugs, store
-- membership, transfers of a store between organisations, and the procedures through
-- which members, invitations, stores and transfers change. Data access stays by
-- organisation membership; store membership decides whose store lists show a store.
-- Managers are an organisation's owners and admins, and super administrators everywhere.

-- Security definer: the policies below call it on tables whose own policies read members.
CREATE FUNCTION app_public.is_org_manager(p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.is_super_admin() OR coalesce(app_public.org_role(p_org_id), '') IN ('owner', 'admin')
$$;

-- Only an owner grants or takes "owner"; super administrators may repair any organisation.
CREATE FUNCTION app_public.is_org_owner_or_platform(p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.is_super_admin() OR coalesce(app_public.org_role(p_org_id), '') = 'owner'
$$;

-- The store's public key: the slug a store request or the "Add Store" dialog chose.
-- Stores made before slugs existed keep none.
ALTER TABLE app_public.stores ADD COLUMN slug text UNIQUE
  CHECK (slug ~ '^[a-z0-9]+(-[a-z0-9]+)*$');

-- A slug held by a store is no longer free for a request either.
CREATE OR REPLACE FUNCTION app_public.slug_is_free(p_slug text, p_request_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT p_slug ~ '^[a-z0-9]+(-[a-z0-9]+)*$'
     AND NOT EXISTS (SELECT 1 FROM app_public.store_requests r
                     WHERE r.store_slug = p_slug AND r.status IN ('pending', 'approved')
                       AND r.id IS DISTINCT FROM p_request_id)
     AND NOT EXISTS (SELECT 1 FROM app_public.stores s WHERE s.slug = p_slug)
$$;

CREATE TABLE app_public.store_members (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  role text NOT NULL DEFAULT 'member' CHECK (role IN ('admin', 'member')),
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (store_id, user_id)
);
CREATE INDEX store_members_user ON app_public.store_members (user_id);
ALTER TABLE app_public.store_members ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.store_members TO authenticated;
GRANT ALL ON app_public.store_members TO service_role;
CREATE POLICY store_members_select ON app_public.store_members FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id) OR app_public.is_super_admin());

-- Nobody's store list loses a store that opens today.
INSERT INTO app_public.store_members (store_id, user_id)
  SELECT s.id, m.user_id FROM app_public.stores s JOIN app_public.org_members m ON m.org_id = s.org_id
  ON CONFLICT DO NOTHING;

CREATE TABLE app_public.store_transfers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  from_org_id uuid NOT NULL,
  to_org_id uuid NOT NULL,
  status text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'accepted', 'rejected', 'cancelled')),
  notes text,
  requested_by uuid DEFAULT auth.uid(),
  requested_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  decided_by uuid,
  decided_at timestamptz,
  CONSTRAINT store_transfers_from_org_id_fkey FOREIGN KEY (from_org_id)
    REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  CONSTRAINT store_transfers_to_org_id_fkey FOREIGN KEY (to_org_id)
    REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  CHECK (from_org_id <> to_org_id)
);
CREATE UNIQUE INDEX store_transfers_one_pending ON app_public.store_transfers (store_id) WHERE status = 'pending';
ALTER TABLE app_public.store_transfers ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.store_transfers TO authenticated;
GRANT ALL ON app_public.store_transfers TO service_role;
CREATE POLICY store_transfers_managers ON app_public.store_transfers FOR SELECT TO authenticated
  USING (app_public.is_org_manager(from_org_id) OR app_public.is_org_manager(to_org_id));

-- Whether the caller manages either side of a pending transfer of the store, or of one
-- between the organisation and another: the other side then reads the names it is asked about.
CREATE FUNCTION app_public.store_in_my_pending_transfer(p_store_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM app_public.store_transfers t
                 WHERE t.store_id = p_store_id AND t.status = 'pending'
                   AND (app_public.is_org_manager(t.from_org_id) OR app_public.is_org_manager(t.to_org_id)))
$$;
CREATE FUNCTION app_public.org_in_my_pending_transfer(p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM app_public.store_transfers t
                 WHERE t.status = 'pending' AND (t.from_org_id = p_org_id OR t.to_org_id = p_org_id)
                   AND (app_public.is_org_manager(t.from_org_id) OR app_public.is_org_manager(t.to_org_id)))
$$;

CREATE POLICY stores_platform_or_transfer ON app_public.stores FOR SELECT TO authenticated
  USING (app_public.is_super_admin() OR app_public.store_in_my_pending_transfer(id));
CREATE POLICY organizations_platform_or_transfer ON app_public.organizations FOR SELECT TO authenticated
  USING (app_public.is_super_admin() OR app_public.org_in_my_pending_transfer(id));

-- Owners and admins see every store of their organisations, everyone else their own.
CREATE OR REPLACE VIEW app_public.my_stores WITH (security_invoker = true) AS
  SELECT s.id, s.name, s.org_id, s.slug
  FROM app_public.stores s
  WHERE coalesce(app_public.org_role(s.org_id), '') IN ('owner', 'admin')
     OR EXISTS (SELECT 1 FROM app_public.store_members sm WHERE sm.store_id = s.id AND sm.user_id = auth.uid());

-- Members with their profiles, which the profile table's own policy would hide: these
-- views run with their owner's rights and filter by the caller's membership themselves.
CREATE VIEW app_public.store_members_v AS
  SELECT sm.store_id, sm.user_id, p.email, p.phone, p.display_name, sm.role
  FROM app_public.store_members sm
  JOIN app_public.stores s ON s.id = sm.store_id
  LEFT JOIN app_public.user_profiles p ON p.user_id = sm.user_id
  WHERE app_public.is_org_member(s.org_id) OR app_public.is_super_admin();
CREATE VIEW app_public.org_members_v AS
  SELECT m.org_id, m.user_id, p.email, p.phone, p.display_name, m.role
  FROM app_public.org_members m
  LEFT JOIN app_public.user_profiles p ON p.user_id = m.user_id
  WHERE app_public.is_org_member(m.org_id) OR app_public.is_super_admin();
REVOKE ALL ON app_public.store_members_v, app_public.org_members_v FROM anon;
GRANT SELECT ON app_public.store_members_v, app_public.org_members_v TO authenticated, service_role;

-- Membership and invitation rows change only through the procedures below: a direct
-- write would skip the owner rules.
DROP POLICY org_members_write ON app_public.org_members;
DROP POLICY org_invites_managers ON app_public.org_invites;
CREATE POLICY org_invites_managers ON app_public.org_invites FOR SELECT TO authenticated
  USING (app_public.is_org_manager(org_id));

CREATE FUNCTION app_public.require_org_manager(p_org_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.uid() IS NULL OR NOT app_public.is_org_manager(p_org_id) THEN
    RAISE EXCEPTION 'only owners and admins of this organization may do this' USING ERRCODE = '42501';
  END IF;
END
$$;

CREATE FUNCTION app_public.require_org_role(p_role text) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = app_public, pg_temp AS $$
BEGIN
  IF p_role IS NULL OR p_role NOT IN ('owner', 'admin', 'member') THEN
    RAISE EXCEPTION 'role must be owner, admin or member' USING ERRCODE = '22023';
  END IF;
END
$$;

-- A store of the organisation, or an error that reveals nothing of other organisations.
CREATE FUNCTION app_public.require_store_in_org(p_org_id uuid, p_store_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id = p_store_id AND s.org_id = p_org_id) THEN
    RAISE EXCEPTION 'store not found in this organization' USING ERRCODE = 'P0002';
  END IF;
END
$$;

-- Organisations and stores.

CREATE FUNCTION app_public.create_org(p_name text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id uuid;
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'sign in first' USING ERRCODE = '42501';
  END IF;
  IF coalesce(btrim(p_name), '') = '' THEN
    RAISE EXCEPTION 'organization name is required' USING ERRCODE = '22023';
  END IF;
  -- organizations_add_owner makes the caller its owner.
  INSERT INTO app_public.organizations (name, created_by) VALUES (btrim(p_name), auth.uid()) RETURNING id INTO v_id;
  RETURN v_id::text;
END
$$;

-- p_store_id is the new store's slug; the store's key is generated.
CREATE FUNCTION app_public.create_store(p_org_id uuid, p_store_id text, p_name text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_slug text := btrim(coalesce(p_store_id, ''));
  v_id uuid;
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  IF coalesce(btrim(p_name), '') = '' THEN
    RAISE EXCEPTION 'store name is required' USING ERRCODE = '22023';
  END IF;
  IF v_slug !~ '^[a-z0-9]+(-[a-z0-9]+)*$' THEN
    RAISE EXCEPTION 'store id must be lowercase letters, numbers and single hyphens' USING ERRCODE = '22023';
  END IF;
  IF NOT app_public.slug_is_free(v_slug, NULL) THEN
    RAISE EXCEPTION 'store id "%" is already taken', v_slug USING ERRCODE = '23505';
  END IF;
  INSERT INTO app_public.stores (org_id, name, slug) VALUES (p_org_id, btrim(p_name), v_slug) RETURNING id INTO v_id;
  RETURN v_id::text;
END
$$;

CREATE FUNCTION app_public.rename_store(p_org_id uuid, p_store_id uuid, p_new_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_store_in_org(p_org_id, p_store_id);
  IF coalesce(btrim(p_new_name), '') = '' THEN
    RAISE EXCEPTION 'store name is required' USING ERRCODE = '22023';
  END IF;
  UPDATE app_public.stores SET name = btrim(p_new_name) WHERE id = p_store_id;
END
$$;

CREATE FUNCTION app_public.delete_store(p_org_id uuid, p_store_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_store_in_org(p_org_id, p_store_id);
  DELETE FROM app_public.stores WHERE id = p_store_id;
END
$$;

CREATE FUNCTION app_public.add_store_member(p_org_id uuid, p_store_id uuid, p_user_id uuid, p_role text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_store_in_org(p_org_id, p_store_id);
  IF coalesce(p_role, '') NOT IN ('admin', 'member') THEN
    RAISE EXCEPTION 'store role must be admin or member' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM app_public.org_members m WHERE m.org_id = p_org_id AND m.user_id = p_user_id) THEN
    RAISE EXCEPTION 'the user is not a member of this organization' USING ERRCODE = '23503';
  END IF;
  INSERT INTO app_public.store_members (store_id, user_id, role) VALUES (p_store_id, p_user_id, p_role)
  ON CONFLICT (store_id, user_id) DO UPDATE SET role = EXCLUDED.role;
END
$$;

CREATE FUNCTION app_public.remove_store_member(p_org_id uuid, p_store_id uuid, p_user_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_store_in_org(p_org_id, p_store_id);
  DELETE FROM app_public.store_members WHERE store_id = p_store_id AND user_id = p_user_id;
END
$$;

-- Only id and name: enough to pick a transfer target, nothing of its members or stores.
CREATE FUNCTION app_public.search_organizations(p_query text) RETURNS TABLE (id uuid, name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_query text := btrim(coalesce(p_query, ''));
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'sign in first' USING ERRCODE = '42501';
  END IF;
  IF char_length(v_query) < 2 THEN
    RETURN;
  END IF;
  RETURN QUERY
    SELECT o.id, o.name FROM app_public.organizations o
    WHERE strpos(lower(o.name), lower(v_query)) > 0
    ORDER BY o.name, o.id
    LIMIT 20;
END
$$;

-- Transfers.

CREATE FUNCTION app_public.request_store_transfer(p_store_id uuid, p_from_org_id uuid, p_to_org_id uuid,
                                                  p_notes text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id uuid;
BEGIN
  PERFORM app_public.require_org_manager(p_from_org_id);
  PERFORM app_public.require_store_in_org(p_from_org_id, p_store_id);
  IF p_to_org_id IS NULL OR p_to_org_id = p_from_org_id THEN
    RAISE EXCEPTION 'choose another organization as the target' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM app_public.organizations o WHERE o.id = p_to_org_id) THEN
    RAISE EXCEPTION 'target organization not found' USING ERRCODE = 'P0002';
  END IF;
  IF EXISTS (SELECT 1 FROM app_public.store_transfers t WHERE t.store_id = p_store_id AND t.status = 'pending') THEN
    RAISE EXCEPTION 'this store already has a pending transfer' USING ERRCODE = '23505';
  END IF;
  INSERT INTO app_public.store_transfers (store_id, from_org_id, to_org_id, notes, requested_by)
  VALUES (p_store_id, p_from_org_id, p_to_org_id, nullif(btrim(p_notes), ''), auth.uid())
  RETURNING id INTO v_id;
  RETURN v_id::text;
END
$$;

-- The pending transfer, locked, when the caller manages the side named; otherwise an
-- error that does not tell whether the id exists.
CREATE FUNCTION app_public.pending_transfer_for(p_transfer_id uuid, p_target_side boolean)
RETURNS app_public.store_transfers
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_transfers;
BEGIN
  SELECT * INTO v_row FROM app_public.store_transfers WHERE id = p_transfer_id FOR UPDATE;
  IF NOT FOUND OR auth.uid() IS NULL
     OR NOT app_public.is_org_manager(CASE WHEN p_target_side THEN v_row.to_org_id ELSE v_row.from_org_id END) THEN
    RAISE EXCEPTION 'transfer request not found' USING ERRCODE = 'P0002';
  END IF;
  IF v_row.status <> 'pending' THEN
    RAISE EXCEPTION 'the transfer request is no longer pending' USING ERRCODE = '55000';
  END IF;
  RETURN v_row;
END
$$;

CREATE FUNCTION app_public.accept_store_transfer(p_transfer_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_transfers := app_public.pending_transfer_for(p_transfer_id, true);
BEGIN
  UPDATE app_public.stores SET org_id = v_row.to_org_id WHERE id = v_row.store_id;
  -- Store membership follows organisation membership.
  DELETE FROM app_public.store_members sm
  WHERE sm.store_id = v_row.store_id
    AND NOT EXISTS (SELECT 1 FROM app_public.org_members m WHERE m.org_id = v_row.to_org_id AND m.user_id = sm.user_id);
  UPDATE app_public.store_transfers SET status = 'accepted', decided_by = auth.uid(), decided_at = now()
  WHERE id = v_row.id;
END
$$;

CREATE FUNCTION app_public.reject_store_transfer(p_transfer_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_transfers := app_public.pending_transfer_for(p_transfer_id, true);
BEGIN
  UPDATE app_public.store_transfers SET status = 'rejected', decided_by = auth.uid(), decided_at = now()
  WHERE id = v_row.id;
END
$$;

CREATE FUNCTION app_public.cancel_store_transfer(p_transfer_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_transfers := app_public.pending_transfer_for(p_transfer_id, false);
BEGIN
  UPDATE app_public.store_transfers SET status = 'cancelled', decided_by = auth.uid(), decided_at = now()
  WHERE id = v_row.id;
END
$$;

-- Invitations of the signed-in account.

-- An invitation is the caller's when its identifier is the account's e-mail (any case)
-- or phone number (digits compared).
CREATE FUNCTION app_public.invite_is_mine(p_identifier text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM auth.users u
    WHERE u.id = auth.uid()
      AND ((u.email IS NOT NULL AND lower(u.email) = lower(btrim(p_identifier)))
        OR (coalesce(u.phone, '') <> ''
            AND regexp_replace(u.phone, '[^0-9]', '', 'g') = regexp_replace(p_identifier, '[^0-9]', '', 'g')
            AND btrim(p_identifier) !~ '@')))
$$;

CREATE FUNCTION app_public.list_my_org_invites()
RETURNS TABLE (invite_id uuid, org_id uuid, org_name text, role text, invited_at timestamptz, expires_at timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT i.id, i.org_id, o.name, i.role, i.invited_at, i.expires_at
  FROM app_public.org_invites i JOIN app_public.organizations o ON o.id = i.org_id
  WHERE i.status = 'pending' AND (i.expires_at IS NULL OR i.expires_at > now())
    AND app_public.invite_is_mine(i.identifier)
  ORDER BY i.invited_at DESC
$$;

-- The caller's own pending, unexpired invitation, locked.
CREATE FUNCTION app_public.my_pending_invite(p_invite_id uuid) RETURNS app_public.org_invites
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.org_invites;
BEGIN
  SELECT * INTO v_row FROM app_public.org_invites WHERE id = p_invite_id FOR UPDATE;
  IF NOT FOUND OR NOT app_public.invite_is_mine(v_row.identifier) THEN
    RAISE EXCEPTION 'invitation not found' USING ERRCODE = 'P0002';
  END IF;
  IF v_row.status <> 'pending' THEN
    RAISE EXCEPTION 'the invitation is no longer pending' USING ERRCODE = '55000';
  END IF;
  IF v_row.expires_at IS NOT NULL AND v_row.expires_at <= now() THEN
    RAISE EXCEPTION 'the invitation has expired' USING ERRCODE = '55000';
  END IF;
  RETURN v_row;
END
$$;

CREATE FUNCTION app_public.accept_org_invite(p_invite_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.org_invites := app_public.my_pending_invite(p_invite_id);
BEGIN
  INSERT INTO app_public.org_members (org_id, user_id, role) VALUES (v_row.org_id, auth.uid(), v_row.role)
  ON CONFLICT (org_id, user_id) DO NOTHING;
  UPDATE app_public.org_invites SET status = 'accepted' WHERE id = v_row.id;
END
$$;

CREATE FUNCTION app_public.decline_org_invite(p_invite_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.org_invites := app_public.my_pending_invite(p_invite_id);
BEGIN
  UPDATE app_public.org_invites SET status = 'declined' WHERE id = v_row.id;
END
$$;

-- Members and invitations of an organisation.

CREATE FUNCTION app_public.invite_org_member(p_org_id uuid, p_identifier text, p_role text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id uuid;
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_org_role(p_role);
  IF p_role = 'owner' AND NOT app_public.is_org_owner_or_platform(p_org_id) THEN
    RAISE EXCEPTION 'only an owner may invite an owner' USING ERRCODE = '42501';
  END IF;
  IF coalesce(btrim(p_identifier), '') = '' THEN
    RAISE EXCEPTION 'an e-mail address or phone number is required' USING ERRCODE = '22023';
  END IF;
  INSERT INTO app_public.org_invites (org_id, identifier, role, invited_by, expires_at)
  VALUES (p_org_id, btrim(p_identifier), p_role, auth.uid(), now() + interval '14 days')
  RETURNING id INTO v_id;
  RETURN v_id::text;
END
$$;

CREATE FUNCTION app_public.revoke_org_invite(p_invite_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_org uuid;
BEGIN
  SELECT org_id INTO v_org FROM app_public.org_invites WHERE id = p_invite_id AND status = 'pending' FOR UPDATE;
  IF NOT FOUND OR NOT app_public.is_org_manager(v_org) THEN
    RAISE EXCEPTION 'invitation not found' USING ERRCODE = 'P0002';
  END IF;
  UPDATE app_public.org_invites SET status = 'revoked' WHERE id = p_invite_id;
END
$$;

-- The one road to a member's role: the owner rules hold whatever the screen.
CREATE FUNCTION app_public.set_org_member_role(p_org_id uuid, p_user_id uuid, p_role text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_current text;
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_org_role(p_role);
  SELECT role INTO v_current FROM app_public.org_members WHERE org_id = p_org_id AND user_id = p_user_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'not a member of this organization' USING ERRCODE = 'P0002';
  END IF;
  IF (v_current = 'owner' OR p_role = 'owner') AND NOT app_public.is_org_owner_or_platform(p_org_id) THEN
    RAISE EXCEPTION 'only an owner may grant or take the owner role' USING ERRCODE = '42501';
  END IF;
  IF v_current = 'owner' AND p_role <> 'owner'
     AND NOT EXISTS (SELECT 1 FROM app_public.org_members m
                     WHERE m.org_id = p_org_id AND m.role = 'owner' AND m.user_id <> p_user_id) THEN
    RAISE EXCEPTION 'an organization keeps at least one owner' USING ERRCODE = '55000';
  END IF;
  UPDATE app_public.org_members SET role = p_role WHERE org_id = p_org_id AND user_id = p_user_id;
END
$$;

CREATE FUNCTION app_public.change_org_member_role(p_org_id uuid, p_user_id uuid, p_role text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.set_org_member_role(p_org_id, p_user_id, p_role)
$$;

CREATE FUNCTION app_public.update_org_member_role(p_org_id uuid, p_user_id uuid, p_new_role text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT app_public.set_org_member_role(p_org_id, p_user_id, p_new_role)
$$;

-- A manager removes a member, or a member leaves; the store memberships there go too.
CREATE FUNCTION app_public.remove_org_member(p_org_id uuid, p_user_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_current text;
BEGIN
  IF auth.uid() IS NULL OR (p_user_id IS DISTINCT FROM auth.uid() AND NOT app_public.is_org_manager(p_org_id)) THEN
    RAISE EXCEPTION 'only owners and admins of this organization may do this' USING ERRCODE = '42501';
  END IF;
  SELECT role INTO v_current FROM app_public.org_members WHERE org_id = p_org_id AND user_id = p_user_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'not a member of this organization' USING ERRCODE = 'P0002';
  END IF;
  IF v_current = 'owner' THEN
    IF p_user_id IS DISTINCT FROM auth.uid() AND NOT app_public.is_org_owner_or_platform(p_org_id) THEN
      RAISE EXCEPTION 'only an owner may remove an owner' USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM app_public.org_members m
                   WHERE m.org_id = p_org_id AND m.role = 'owner' AND m.user_id <> p_user_id) THEN
      RAISE EXCEPTION 'an organization keeps at least one owner' USING ERRCODE = '55000';
    END IF;
  END IF;
  DELETE FROM app_public.store_members sm
  USING app_public.stores s
  WHERE s.id = sm.store_id AND s.org_id = p_org_id AND sm.user_id = p_user_id;
  DELETE FROM app_public.org_members WHERE org_id = p_org_id AND user_id = p_user_id;
END
$$;

-- Adds an existing account, found by e-mail address or phone number, at once.
CREATE FUNCTION app_public.add_org_member_by_email(p_org_id uuid, p_email text, p_role text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_key text := btrim(coalesce(p_email, ''));
  v_user uuid;
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_org_role(p_role);
  IF p_role = 'owner' AND NOT app_public.is_org_owner_or_platform(p_org_id) THEN
    RAISE EXCEPTION 'only an owner may add an owner' USING ERRCODE = '42501';
  END IF;
  IF v_key = '' THEN
    RAISE EXCEPTION 'an e-mail address or phone number is required' USING ERRCODE = '22023';
  END IF;
  SELECT u.id INTO v_user FROM auth.users u
  WHERE lower(u.email) = lower(v_key)
     OR (v_key !~ '@' AND coalesce(u.phone, '') <> ''
         AND regexp_replace(u.phone, '[^0-9]', '', 'g') = regexp_replace(v_key, '[^0-9]', '', 'g'))
  LIMIT 1;
  IF v_user IS NULL THEN
    RAISE EXCEPTION 'no account with this e-mail or phone' USING ERRCODE = 'P0002';
  END IF;
  IF EXISTS (SELECT 1 FROM app_public.org_members m WHERE m.org_id = p_org_id AND m.user_id = v_user) THEN
    RAISE EXCEPTION 'already a member of this organization' USING ERRCODE = '23505';
  END IF;
  INSERT INTO app_public.org_members (org_id, user_id, role) VALUES (p_org_id, v_user, p_role);
END
$$;

-- An approved request opens the store under its slug; the requester, when a member of
-- the organisation, becomes a member of that store.
CREATE OR REPLACE FUNCTION app_public.apply_store_request_review(p_request_id uuid, p_status text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_requests;
  v_store uuid;
BEGIN
  IF p_status IS NULL OR p_status NOT IN ('approved', 'rejected') THEN
    RAISE EXCEPTION 'status must be approved or rejected' USING ERRCODE = '22023';
  END IF;
  SELECT * INTO v_row FROM app_public.store_requests WHERE id = p_request_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'store request not found' USING ERRCODE = 'P0002';
  END IF;
  IF v_row.status <> 'pending' THEN
    RAISE EXCEPTION 'only a pending request can be reviewed' USING ERRCODE = '55000';
  END IF;
  IF p_status = 'approved' AND v_row.org_id IS NOT NULL THEN
    INSERT INTO app_public.stores (org_id, name, slug) VALUES (v_row.org_id, v_row.store_name, v_row.store_slug)
    RETURNING id INTO v_store;
    INSERT INTO app_public.store_members (store_id, user_id)
      SELECT v_store, m.user_id FROM app_public.org_members m
      WHERE m.org_id = v_row.org_id AND m.user_id = v_row.user_id
    ON CONFLICT DO NOTHING;
  END IF;
  UPDATE app_public.store_requests
  SET status = p_status, store_id = v_store, reviewed_by = auth.uid(), reviewed_at = now(), updated_at = now()
  WHERE id = p_request_id;
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.is_org_manager(uuid), app_public.is_org_owner_or_platform(uuid),
  app_public.store_in_my_pending_transfer(uuid), app_public.org_in_my_pending_transfer(uuid),
  app_public.require_org_manager(uuid), app_public.require_org_role(text),
  app_public.require_store_in_org(uuid, uuid), app_public.pending_transfer_for(uuid, boolean),
  app_public.invite_is_mine(text), app_public.my_pending_invite(uuid),
  app_public.set_org_member_role(uuid, uuid, text),
  app_public.create_org(text), app_public.create_store(uuid, text, text), app_public.rename_store(uuid, uuid, text),
  app_public.delete_store(uuid, uuid), app_public.add_store_member(uuid, uuid, uuid, text),
  app_public.remove_store_member(uuid, uuid, uuid), app_public.search_organizations(text),
  app_public.request_store_transfer(uuid, uuid, uuid, text), app_public.accept_store_transfer(uuid),
  app_public.reject_store_transfer(uuid), app_public.cancel_store_transfer(uuid),
  app_public.list_my_org_invites(), app_public.accept_org_invite(uuid), app_public.decline_org_invite(uuid),
  app_public.invite_org_member(uuid, text, text), app_public.revoke_org_invite(uuid),
  app_public.change_org_member_role(uuid, uuid, text), app_public.update_org_member_role(uuid, uuid, text),
  app_public.remove_org_member(uuid, uuid), app_public.add_org_member_by_email(uuid, text, text)
  FROM PUBLIC, anon;
-- The policies' helpers are called by policies on behalf of signed-in users.
GRANT EXECUTE ON FUNCTION app_public.is_org_manager(uuid), app_public.store_in_my_pending_transfer(uuid),
  app_public.org_in_my_pending_transfer(uuid),
  app_public.create_org(text), app_public.create_store(uuid, text, text), app_public.rename_store(uuid, uuid, text),
  app_public.delete_store(uuid, uuid), app_public.add_store_member(uuid, uuid, uuid, text),
  app_public.remove_store_member(uuid, uuid, uuid), app_public.search_organizations(text),
  app_public.request_store_transfer(uuid, uuid, uuid, text), app_public.accept_store_transfer(uuid),
  app_public.reject_store_transfer(uuid), app_public.cancel_store_transfer(uuid),
  app_public.list_my_org_invites(), app_public.accept_org_invite(uuid), app_public.decline_org_invite(uuid),
  app_public.invite_org_member(uuid, text, text), app_public.revoke_org_invite(uuid),
  app_public.change_org_member_role(uuid, uuid, text), app_public.update_org_member_role(uuid, uuid, text),
  app_public.remove_org_member(uuid, uuid), app_public.add_org_member_by_email(uuid, text, text)
  TO authenticated, service_role;
