-- Store requests: a member of an organisation asks the platform for a new store; a
-- super administrator, or an owner or admin of that organisation, approves or rejects
-- it. Rows change only through the procedures below, which hold the rules; the table
-- itself is read-only to signed-in users. Also the platform's super administrators and
-- the public "downloads" bucket with the version file.

CREATE TABLE IF NOT EXISTS app_public.super_admins (
  user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  granted_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE app_public.super_admins ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.super_admins TO authenticated;
GRANT ALL ON app_public.super_admins TO service_role;
CREATE POLICY super_admins_own ON app_public.super_admins FOR SELECT TO authenticated
  USING (user_id = auth.uid());

CREATE FUNCTION app_public.is_super_admin() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM app_public.super_admins a WHERE a.user_id = auth.uid())
$$;

CREATE TABLE IF NOT EXISTS app_public.store_requests (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  org_id uuid REFERENCES app_public.organizations (id) ON DELETE SET NULL,
  status text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'rejected')),
  store_name text NOT NULL CHECK (btrim(store_name) <> ''),
  store_slug text NOT NULL CHECK (store_slug ~ '^[a-z0-9]+(-[a-z0-9]+)*$'),
  contact_name text,
  contact_phone text,
  contact_email text,
  notes text,
  store_id uuid REFERENCES app_public.stores (id) ON DELETE SET NULL,
  reviewed_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
  reviewed_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS store_requests_user ON app_public.store_requests (user_id);
CREATE INDEX IF NOT EXISTS store_requests_org ON app_public.store_requests (org_id);
-- A slug is held by every request still pending and by every approved one; the index
-- settles two submissions racing for the same slug.
CREATE UNIQUE INDEX IF NOT EXISTS store_requests_slug_held ON app_public.store_requests (store_slug)
  WHERE status IN ('pending', 'approved');

ALTER TABLE app_public.store_requests ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.store_requests TO authenticated;
GRANT ALL ON app_public.store_requests TO service_role;
CREATE POLICY store_requests_visible ON app_public.store_requests FOR SELECT TO authenticated
  USING (user_id = auth.uid()
         OR app_public.is_super_admin()
         OR coalesce(app_public.org_role(org_id), '') IN ('owner', 'admin'));

-- The signed-in user's own profile; the address and number come from the sign-in.
CREATE FUNCTION app_public.upsert_user_profile(p_display_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'not signed in' USING ERRCODE = '42501';
  END IF;
  INSERT INTO app_public.user_profiles (user_id, email, phone, display_name, updated_at)
  SELECT u.id, u.email, u.phone, p_display_name, now() FROM auth.users u WHERE u.id = auth.uid()
  ON CONFLICT (user_id) DO UPDATE SET display_name = EXCLUDED.display_name, updated_at = now();
END
$$;

-- Free when no pending or approved request other than the caller's own `p_request_id`
-- holds it. Malformed slugs are never available.
CREATE FUNCTION app_public.slug_is_free(p_slug text, p_request_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT p_slug ~ '^[a-z0-9]+(-[a-z0-9]+)*$'
     AND NOT EXISTS (SELECT 1 FROM app_public.store_requests r
                     WHERE r.store_slug = p_slug AND r.status IN ('pending', 'approved')
                       AND r.id IS DISTINCT FROM p_request_id)
$$;

CREATE FUNCTION app_public.is_store_slug_available(p_slug text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT auth.uid() IS NOT NULL AND app_public.slug_is_free(btrim(coalesce(p_slug, '')), NULL)
$$;

-- The checks both the first submission and a resubmission make.
CREATE FUNCTION app_public.check_store_request_input(p_store_name text, p_store_slug text, p_org_id uuid,
                                                     p_request_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'not signed in' USING ERRCODE = '42501';
  END IF;
  IF btrim(coalesce(p_store_name, '')) = '' THEN
    RAISE EXCEPTION 'store name is required' USING ERRCODE = '22023';
  END IF;
  IF p_org_id IS NULL OR NOT app_public.is_org_member(p_org_id) THEN
    RAISE EXCEPTION 'you are not a member of this organization' USING ERRCODE = '42501';
  END IF;
  IF coalesce(p_store_slug, '') !~ '^[a-z0-9]+(-[a-z0-9]+)*$' THEN
    RAISE EXCEPTION 'invalid store slug' USING ERRCODE = '22023';
  END IF;
  IF NOT app_public.slug_is_free(p_store_slug, p_request_id) THEN
    RAISE EXCEPTION 'store slug already taken' USING ERRCODE = '23505';
  END IF;
END
$$;

CREATE FUNCTION app_public.submit_store_request(p_store_name text, p_store_slug text, p_org_id uuid,
                                                p_contact_name text DEFAULT NULL, p_contact_phone text DEFAULT NULL,
                                                p_contact_email text DEFAULT NULL, p_notes text DEFAULT NULL)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_id uuid;
BEGIN
  PERFORM app_public.check_store_request_input(p_store_name, btrim(p_store_slug), p_org_id, NULL);
  INSERT INTO app_public.store_requests (user_id, org_id, store_name, store_slug, contact_name, contact_phone,
                                         contact_email, notes)
  VALUES (auth.uid(), p_org_id, btrim(p_store_name), btrim(p_store_slug), nullif(btrim(p_contact_name), ''),
          nullif(btrim(p_contact_phone), ''), nullif(btrim(p_contact_email), ''), nullif(btrim(p_notes), ''))
  RETURNING id INTO v_id;
  RETURN v_id;
END
$$;

-- The requester's edit of their own pending request, or of a rejected one, which then
-- goes back to pending for a new review.
CREATE FUNCTION app_public.resubmit_store_request(p_request_id uuid, p_store_name text, p_store_slug text,
                                                  p_org_id uuid, p_contact_name text DEFAULT NULL,
                                                  p_contact_phone text DEFAULT NULL, p_contact_email text DEFAULT NULL,
                                                  p_notes text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_requests;
BEGIN
  SELECT * INTO v_row FROM app_public.store_requests WHERE id = p_request_id FOR UPDATE;
  IF NOT FOUND OR v_row.user_id IS DISTINCT FROM auth.uid() THEN
    RAISE EXCEPTION 'store request not found' USING ERRCODE = 'P0002';
  END IF;
  IF v_row.status NOT IN ('pending', 'rejected') THEN
    RAISE EXCEPTION 'only a pending or rejected request can be changed' USING ERRCODE = '55000';
  END IF;
  PERFORM app_public.check_store_request_input(p_store_name, btrim(p_store_slug), p_org_id, p_request_id);
  UPDATE app_public.store_requests
  SET org_id = p_org_id, store_name = btrim(p_store_name), store_slug = btrim(p_store_slug),
      contact_name = nullif(btrim(p_contact_name), ''), contact_phone = nullif(btrim(p_contact_phone), ''),
      contact_email = nullif(btrim(p_contact_email), ''), notes = nullif(btrim(p_notes), ''),
      status = 'pending', reviewed_by = NULL, reviewed_at = NULL, updated_at = now()
  WHERE id = p_request_id;
END
$$;

-- Withdrawing removes the requester's own pending request.
CREATE FUNCTION app_public.withdraw_store_request(p_request_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_requests;
BEGIN
  SELECT * INTO v_row FROM app_public.store_requests WHERE id = p_request_id FOR UPDATE;
  IF NOT FOUND OR v_row.user_id IS DISTINCT FROM auth.uid() THEN
    RAISE EXCEPTION 'store request not found' USING ERRCODE = 'P0002';
  END IF;
  IF v_row.status <> 'pending' THEN
    RAISE EXCEPTION 'only a pending request can be withdrawn' USING ERRCODE = '55000';
  END IF;
  DELETE FROM app_public.store_requests WHERE id = p_request_id;
END
$$;

-- Sets the review outcome of a pending request; an approval opens the store in the
-- request's organisation. Callers have checked the reviewer's right.
CREATE FUNCTION app_public.apply_store_request_review(p_request_id uuid, p_status text) RETURNS void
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
    INSERT INTO app_public.stores (org_id, name) VALUES (v_row.org_id, v_row.store_name) RETURNING id INTO v_store;
  END IF;
  UPDATE app_public.store_requests
  SET status = p_status, store_id = v_store, reviewed_by = auth.uid(), reviewed_at = now(), updated_at = now()
  WHERE id = p_request_id;
END
$$;

CREATE FUNCTION app_public.review_store_request(p_request_id uuid, p_status text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.is_super_admin() THEN
    RAISE EXCEPTION 'super admin access required' USING ERRCODE = '42501';
  END IF;
  PERFORM app_public.apply_store_request_review(p_request_id, p_status);
END
$$;

-- Review by an owner or admin of the request's organisation (super administrators too).
-- A request the caller may not review is reported as missing, so ids reveal nothing.
CREATE FUNCTION app_public.org_review_store_request(p_request_id uuid, p_status text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_org uuid;
BEGIN
  SELECT org_id INTO v_org FROM app_public.store_requests WHERE id = p_request_id;
  IF NOT FOUND OR NOT (app_public.is_super_admin()
                       OR (v_org IS NOT NULL AND coalesce(app_public.org_role(v_org), '') IN ('owner', 'admin'))) THEN
    RAISE EXCEPTION 'store request not found' USING ERRCODE = 'P0002';
  END IF;
  PERFORM app_public.apply_store_request_review(p_request_id, p_status);
END
$$;

REVOKE EXECUTE ON FUNCTION app_public.is_super_admin(), app_public.upsert_user_profile(text),
  app_public.slug_is_free(text, uuid), app_public.is_store_slug_available(text),
  app_public.check_store_request_input(text, text, uuid, uuid),
  app_public.submit_store_request(text, text, uuid, text, text, text, text),
  app_public.resubmit_store_request(uuid, text, text, uuid, text, text, text, text),
  app_public.withdraw_store_request(uuid), app_public.apply_store_request_review(uuid, text),
  app_public.review_store_request(uuid, text), app_public.org_review_store_request(uuid, text)
  FROM PUBLIC, anon;
-- The helpers stay internal; only the procedures the screens call are granted.
GRANT EXECUTE ON FUNCTION app_public.is_super_admin(), app_public.upsert_user_profile(text),
  app_public.is_store_slug_available(text),
  app_public.submit_store_request(text, text, uuid, text, text, text, text),
  app_public.resubmit_store_request(uuid, text, text, uuid, text, text, text, text),
  app_public.withdraw_store_request(uuid), app_public.review_store_request(uuid, text),
  app_public.org_review_store_request(uuid, text)
  TO authenticated, service_role;

-- Public downloads: the version file and the program builds. Anyone may read them;
-- only the service role writes.
INSERT INTO storage.buckets (id, name, public) VALUES ('downloads', 'downloads', true) ON CONFLICT (id) DO NOTHING;
CREATE POLICY downloads_read ON storage.objects FOR SELECT TO anon, authenticated
  USING (bucket_id = 'downloads');
