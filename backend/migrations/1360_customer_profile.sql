-- The guest's own profile and order history on a store's web ordering pages. The phone
-- is the key of both, so it must be the guest's: every call needs a signed-in guest whose
-- sign-in proved a phone, and a phone whose digits differ from it is refused. customer_tb
-- admits store members only, hence security definer.

-- The digits of the phone the caller's sign-in proved; none without a signed-in user or
-- a confirmed phone.
CREATE FUNCTION app_public.guest_proven_phone_digits() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT nullif(regexp_replace(coalesce(u.phone, ''), '\D', '', 'g'), '')
  FROM auth.users u
  WHERE u.id = auth.uid() AND u.phone_confirmed_at IS NOT NULL
$$;
REVOKE EXECUTE ON FUNCTION app_public.guest_proven_phone_digits() FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.guest_proven_phone_digits() TO authenticated, service_role;

-- Refuses a caller whose proven phone is not the given one; returns the store's id, none
-- when the key names no store (the browse-only demo record).
CREATE FUNCTION app_public.guest_profile_check(p_store_id text, p_phone text) RETURNS uuid
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_proven text := app_public.guest_proven_phone_digits();
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'sign in to read or change a profile' USING ERRCODE = '42501';
  END IF;
  IF v_proven IS NULL OR v_proven IS DISTINCT FROM nullif(regexp_replace(coalesce(p_phone, ''), '\D', '', 'g'), '') THEN
    RAISE EXCEPTION 'this phone is not the one your sign-in proved' USING ERRCODE = '42501';
  END IF;
  IF p_store_id !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
    RETURN NULL;
  END IF;
  RETURN p_store_id::uuid;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.guest_profile_check(text, text) FROM PUBLIC, anon;

-- {"name", "email", "street", "city", "state", "zip"} of the caller's customer row at the
-- store; none when there is none.
CREATE FUNCTION app_public.customer_profile_read(p_store_id text, p_phone text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid := app_public.guest_profile_check(p_store_id, p_phone);
  v_row app_public.customer_tb;
BEGIN
  IF v_store IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT c.* INTO v_row FROM app_public.customer_tb c
  WHERE c.store_id = v_store AND regexp_replace(c.phone, '\D', '', 'g') = app_public.guest_proven_phone_digits()
  ORDER BY c.updated_at DESC LIMIT 1;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  RETURN jsonb_build_object('name', coalesce(v_row.name, ''), 'email', coalesce(v_row.email, ''),
                            'street', coalesce(v_row.street, ''), 'city', coalesce(v_row.city, ''),
                            'state', coalesce(v_row.state, ''), 'zip', coalesce(v_row.zip, ''));
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.customer_profile_read(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.customer_profile_read(text, text) TO authenticated, service_role;

-- Writes the six fields of the caller's customer row at the store, creating it under the
-- phone as given when the store has no row of those digits.
CREATE FUNCTION app_public.customer_profile_upsert(p_store_id text, p_phone text, p_name text, p_email text,
                                                   p_street text, p_city text, p_state text, p_zip text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_store uuid := app_public.guest_profile_check(p_store_id, p_phone);
  v_phone text;
BEGIN
  IF v_store IS NULL THEN
    RAISE EXCEPTION 'no such store' USING ERRCODE = '22023';
  END IF;
  SELECT c.phone INTO v_phone FROM app_public.customer_tb c
  WHERE c.store_id = v_store AND regexp_replace(c.phone, '\D', '', 'g') = app_public.guest_proven_phone_digits()
  ORDER BY c.updated_at DESC LIMIT 1
  FOR UPDATE;
  IF NOT FOUND THEN
    INSERT INTO app_public.customer_tb (store_id, phone, name, email, street, city, state, zip)
    VALUES (v_store, btrim(p_phone), p_name, p_email, p_street, p_city, p_state, p_zip);
    RETURN;
  END IF;
  UPDATE app_public.customer_tb c
  SET name = p_name, email = p_email, street = p_street, city = p_city, state = p_state, zip = p_zip,
      updated_at = now()
  WHERE c.store_id = v_store AND c.phone = v_phone;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.customer_profile_upsert(text, text, text, text, text, text, text, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.customer_profile_upsert(text, text, text, text, text, text, text, text)
  TO authenticated, service_role;

-- The store's guest orders placed under the caller's phone, newest first.
CREATE FUNCTION app_public.get_customer_orders(p_store_id text, p_customer_phone text)
RETURNS TABLE (status text, submitted_at timestamptz, data jsonb)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_store uuid := app_public.guest_profile_check(p_store_id, p_customer_phone);
BEGIN
  IF v_store IS NULL THEN
    RETURN;
  END IF;
  RETURN QUERY
  SELECT o.status, o.submitted_at, o.data FROM app_public.online_order_tb o
  WHERE o.store_id = v_store
    AND regexp_replace(coalesce(o.customer_phone, ''), '\D', '', 'g') = app_public.guest_proven_phone_digits()
  ORDER BY o.submitted_at DESC;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.get_customer_orders(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.get_customer_orders(text, text) TO authenticated, service_role;
