-- The tenancy base: organisations, their members and stores, user profiles, and the
-- views the account screens read. A signed-in user reaches only the organisations
-- they belong to and those organisations' stores.
CREATE SCHEMA IF NOT EXISTS app_public;
GRANT USAGE ON SCHEMA app_public TO anon, authenticated, service_role;
ALTER DEFAULT PRIVILEGES IN SCHEMA app_public GRANT ALL ON TABLES TO service_role;
ALTER DEFAULT PRIVILEGES IN SCHEMA app_public GRANT ALL ON SEQUENCES TO service_role;
ALTER DEFAULT PRIVILEGES IN SCHEMA app_public GRANT EXECUTE ON FUNCTIONS TO service_role;

CREATE TABLE app_public.organizations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  created_by uuid DEFAULT auth.uid()
);

CREATE TABLE app_public.org_members (
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  role text NOT NULL DEFAULT 'member' CHECK (role IN ('owner', 'admin', 'member')),
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (org_id, user_id)
);
CREATE INDEX org_members_user ON app_public.org_members (user_id);

CREATE TABLE app_public.stores (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  name text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX stores_org ON app_public.stores (org_id);

CREATE TABLE app_public.user_profiles (
  user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  email text,
  phone text,
  display_name text,
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- Membership checks used by the policies. Security definer, so a policy on
-- org_members does not recurse into itself.
CREATE FUNCTION app_public.is_org_member(p_org_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM app_public.org_members m WHERE m.org_id = p_org_id AND m.user_id = auth.uid())
$$;

CREATE FUNCTION app_public.org_role(p_org_id uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT m.role FROM app_public.org_members m WHERE m.org_id = p_org_id AND m.user_id = auth.uid()
$$;

CREATE FUNCTION app_public.is_store_member(p_store_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM app_public.stores s JOIN app_public.org_members m ON m.org_id = s.org_id
                 WHERE s.id = p_store_id AND m.user_id = auth.uid())
$$;

REVOKE EXECUTE ON FUNCTION app_public.is_org_member(uuid), app_public.org_role(uuid),
  app_public.is_store_member(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.is_org_member(uuid), app_public.org_role(uuid),
  app_public.is_store_member(uuid) TO authenticated, service_role;

-- Whoever creates an organisation becomes its owner.
CREATE FUNCTION app_public.organizations_add_owner() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.uid() IS NOT NULL THEN
    INSERT INTO app_public.org_members (org_id, user_id, role) VALUES (NEW.id, auth.uid(), 'owner')
    ON CONFLICT DO NOTHING;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER organizations_add_owner AFTER INSERT ON app_public.organizations
  FOR EACH ROW EXECUTE FUNCTION app_public.organizations_add_owner();

-- Every new user gets a profile row carrying their address and number.
CREATE FUNCTION app_public.handle_new_user() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  INSERT INTO app_public.user_profiles (user_id, email, phone) VALUES (NEW.id, NEW.email, NEW.phone)
  ON CONFLICT (user_id) DO NOTHING;
  RETURN NEW;
END
$$;
CREATE TRIGGER on_auth_user_created AFTER INSERT ON auth.users
  FOR EACH ROW EXECUTE FUNCTION app_public.handle_new_user();

ALTER TABLE app_public.organizations ENABLE ROW LEVEL SECURITY;
ALTER TABLE app_public.org_members ENABLE ROW LEVEL SECURITY;
ALTER TABLE app_public.stores ENABLE ROW LEVEL SECURITY;
ALTER TABLE app_public.user_profiles ENABLE ROW LEVEL SECURITY;

GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.organizations, app_public.org_members,
  app_public.stores, app_public.user_profiles TO authenticated;
GRANT ALL ON app_public.organizations, app_public.org_members, app_public.stores,
  app_public.user_profiles TO service_role;

CREATE POLICY organizations_select ON app_public.organizations FOR SELECT TO authenticated
  USING (app_public.is_org_member(id));
CREATE POLICY organizations_insert ON app_public.organizations FOR INSERT TO authenticated
  WITH CHECK (auth.uid() IS NOT NULL);
CREATE POLICY organizations_update ON app_public.organizations FOR UPDATE TO authenticated
  USING (app_public.org_role(id) IN ('owner', 'admin'));
CREATE POLICY organizations_delete ON app_public.organizations FOR DELETE TO authenticated
  USING (app_public.org_role(id) = 'owner');

CREATE POLICY org_members_select ON app_public.org_members FOR SELECT TO authenticated
  USING (app_public.is_org_member(org_id));
CREATE POLICY org_members_write ON app_public.org_members FOR ALL TO authenticated
  USING (app_public.org_role(org_id) IN ('owner', 'admin'))
  WITH CHECK (app_public.org_role(org_id) IN ('owner', 'admin'));

CREATE POLICY stores_select ON app_public.stores FOR SELECT TO authenticated
  USING (app_public.is_org_member(org_id));
CREATE POLICY stores_write ON app_public.stores FOR ALL TO authenticated
  USING (app_public.org_role(org_id) IN ('owner', 'admin'))
  WITH CHECK (app_public.org_role(org_id) IN ('owner', 'admin'));

CREATE POLICY user_profiles_own ON app_public.user_profiles FOR ALL TO authenticated
  USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());

-- Views run with the caller's rights, so the tables' policies apply.
CREATE VIEW app_public.my_orgs WITH (security_invoker = true) AS
  SELECT m.org_id, o.name AS org_name, m.role
  FROM app_public.org_members m JOIN app_public.organizations o ON o.id = m.org_id
  WHERE m.user_id = auth.uid();

CREATE VIEW app_public.my_stores WITH (security_invoker = true) AS
  SELECT s.id, s.name, s.org_id
  FROM app_public.stores s
  WHERE app_public.is_org_member(s.org_id);

GRANT SELECT ON app_public.my_orgs, app_public.my_stores TO authenticated, service_role;

-- What a guest page may read of a store: its name, nothing else.
CREATE FUNCTION app_public.public_store_info(p_store_id uuid)
RETURNS TABLE (id uuid, name text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT s.id, s.name FROM app_public.stores s WHERE s.id = p_store_id
$$;
GRANT EXECUTE ON FUNCTION app_public.public_store_info(uuid) TO anon, authenticated, service_role;
