-- What the store session reads: an organisation's members and open invitations, and
-- the guest pages' published online settings.

-- Open invitations of an organisation, sent to an e-mail address or phone number.
CREATE TABLE IF NOT EXISTS app_public.org_invites (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  org_id uuid NOT NULL REFERENCES app_public.organizations (id) ON DELETE CASCADE,
  identifier text NOT NULL,
  role text NOT NULL DEFAULT 'member' CHECK (role IN ('owner', 'admin', 'member')),
  status text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'accepted', 'declined', 'revoked')),
  invited_by uuid DEFAULT auth.uid(),
  invited_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz
);
CREATE INDEX IF NOT EXISTS org_invites_org ON app_public.org_invites (org_id);

ALTER TABLE app_public.org_invites ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.org_invites TO authenticated;
GRANT ALL ON app_public.org_invites TO service_role;
CREATE POLICY org_invites_managers ON app_public.org_invites FOR ALL TO authenticated
  USING (app_public.org_role(org_id) IN ('owner', 'admin'))
  WITH CHECK (app_public.org_role(org_id) IN ('owner', 'admin'));

-- Members with their profile. Any member may list the members; the profile table's own
-- policy shows each user only their own row, hence security definer with the check here.
CREATE FUNCTION app_public.list_org_members(p_org_id uuid)
RETURNS TABLE (member_user_id uuid, role text, email text, phone text, display_name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.is_org_member(p_org_id) THEN
    RAISE EXCEPTION 'not a member of this organization' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT m.user_id, m.role, p.email, p.phone, p.display_name
    FROM app_public.org_members m
    LEFT JOIN app_public.user_profiles p ON p.user_id = m.user_id
    WHERE m.org_id = p_org_id
    ORDER BY CASE m.role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 ELSE 2 END, m.created_at;
END
$$;

-- Pending invitations carry other people's addresses: owners and admins only.
CREATE FUNCTION app_public.list_org_invites(p_org_id uuid)
RETURNS TABLE (invite_id uuid, identifier text, role text, invited_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF coalesce(app_public.org_role(p_org_id), '') NOT IN ('owner', 'admin') THEN
    RAISE EXCEPTION 'only owners and admins see invitations' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT i.id, i.identifier, i.role, i.invited_at
    FROM app_public.org_invites i
    WHERE i.org_id = p_org_id AND i.status = 'pending' AND (i.expires_at IS NULL OR i.expires_at > now())
    ORDER BY i.invited_at DESC;
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.list_org_members(uuid), app_public.list_org_invites(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.list_org_members(uuid), app_public.list_org_invites(uuid)
  TO authenticated, service_role;

-- One published record per store for the guest pages: public settings, menu and order
-- template, each with the time it was last published.
CREATE TABLE IF NOT EXISTS app_public.online_settings (
  store_id text PRIMARY KEY,
  settings jsonb NOT NULL DEFAULT '{}'::jsonb,
  menu jsonb NOT NULL DEFAULT '{}'::jsonb,
  order_template jsonb NOT NULL DEFAULT '{}'::jsonb,
  settings_last_synced_at timestamptz,
  menu_last_synced_at timestamptz,
  order_template_last_synced_at timestamptz
);

ALTER TABLE app_public.online_settings ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.online_settings TO authenticated;
GRANT ALL ON app_public.online_settings TO service_role;
-- The key is text; compare as text so a malformed id fails the check, not the query.
CREATE POLICY online_settings_staff ON app_public.online_settings FOR ALL TO authenticated
  USING (EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id::text = store_id AND app_public.is_org_member(s.org_id)))
  WITH CHECK (EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id::text = store_id AND app_public.is_org_member(s.org_id)));

-- The keys a guest page may see. Whatever else a publish stores (payment, terminal or
-- integration keys) never leaves the backend through this procedure.
CREATE FUNCTION app_public.guest_settings_keys() RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[
    'store_name', 'store_phone', 'store_addr1', 'store_addr2', 'store_city', 'store_state', 'store_zip',
    'store_lat', 'store_long', 'store_hours', 'enable_qr_scanning', 'require_phone', 'credit_pay',
    'cash_pay', 'pay_before_order', 'auto_confirm_order', 'prep_time', 'email_receipt', 'text_receipt',
    'online_fees', 'online_fee', 'online_cd', 'online_delivery_fee', 'delivery_fees', 'by_distance',
    'store_radius', 'tip_presets', 'allow_customer_note', 'store_gallery', 'store_icon', 'day_start',
    'site_url', 'selected_lan2', 'online_open', 'scan_order_open']
$$;

-- Callable without a sign-in: the record of the store with its settings cut down to
-- the guest keys; null when the store has published nothing.
CREATE FUNCTION app_public.get_online_settings(p_store_id text)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT jsonb_build_object(
           'store_id', o.store_id,
           'settings', coalesce((SELECT jsonb_object_agg(e.key, e.value)
                                 FROM jsonb_each(o.settings) e
                                 WHERE e.key = ANY (app_public.guest_settings_keys())), '{}'::jsonb),
           'menu', o.menu,
           'order_template', o.order_template,
           'settings_last_synced_at', o.settings_last_synced_at,
           'menu_last_synced_at', o.menu_last_synced_at,
           'order_template_last_synced_at', o.order_template_last_synced_at)
  FROM app_public.online_settings o
  WHERE o.store_id = p_store_id
$$;

REVOKE EXECUTE ON FUNCTION app_public.get_online_settings(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.get_online_settings(text) TO anon, authenticated, service_role;
