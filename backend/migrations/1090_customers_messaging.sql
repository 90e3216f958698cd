-- Customer records as the admin page enters them, VIP check-ins with their points in the
-- same transaction as the visit, the price list of the store services paid in wallet
-- points, and the log of the e-mails sent for a store.

-- Where a record came from ("manual" for one typed on the customer page).
ALTER TABLE app_public.customer_tb ADD COLUMN source text;

-- One row per VIP check-in of a phone at a store, on its business date.
CREATE TABLE app_public.customer_checkin_tb (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  phone text NOT NULL CHECK (btrim(phone) <> ''),
  y_m_d text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX customer_checkin_tb_phone ON app_public.customer_checkin_tb (store_id, phone);

ALTER TABLE app_public.customer_checkin_tb ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.customer_checkin_tb TO authenticated;
GRANT ALL ON app_public.customer_checkin_tb TO service_role;
CREATE POLICY customer_checkin_tb_member ON app_public.customer_checkin_tb FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));

-- Records a visit. For a phone with a record the visit moves last_visit to now and adds
-- p_points in the same locked update, so a recorded visit always carries its award and
-- two stations' awards both count. Answers the phone's recorded visits and the balance
-- before the award (0 for a phone without a record, for which no customer is written).
CREATE FUNCTION app_public.vip_checkin(p_store_id uuid, p_phone text, p_y_m_d text, p_points integer DEFAULT 0)
RETURNS TABLE (check_ins integer, points integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_before integer;
  v_visits integer;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  IF btrim(coalesce(p_phone, '')) = '' THEN
    RAISE EXCEPTION 'a phone is required' USING ERRCODE = '22023';
  END IF;
  INSERT INTO app_public.customer_checkin_tb (store_id, phone, y_m_d) VALUES (p_store_id, p_phone, coalesce(p_y_m_d, ''));
  UPDATE app_public.customer_tb c
  SET point = c.point + greatest(coalesce(p_points, 0), 0), last_visit = now(), updated_at = now()
  WHERE c.store_id = p_store_id AND c.phone = p_phone
  RETURNING c.point - greatest(coalesce(p_points, 0), 0) INTO v_before;
  SELECT count(*)::integer INTO v_visits FROM app_public.customer_checkin_tb k
  WHERE k.store_id = p_store_id AND k.phone = p_phone;
  RETURN QUERY SELECT v_visits, coalesce(v_before, 0);
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.vip_checkin(uuid, text, text, integer) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.vip_checkin(uuid, text, text, integer) TO authenticated, service_role;

-- What the platform's services cost in wallet points; kept by the platform.
CREATE TABLE app_public.service_pricing (
  id text PRIMARY KEY,
  category text NOT NULL,
  label text,
  description text,
  points_cost integer NOT NULL DEFAULT 0 CHECK (points_cost >= 0),
  is_active boolean NOT NULL DEFAULT true
);
ALTER TABLE app_public.service_pricing ENABLE ROW LEVEL SECURITY;
GRANT ALL ON app_public.service_pricing TO service_role;

INSERT INTO app_public.service_pricing (id, category, label, description, points_cost) VALUES
  ('email_transactional', 'EMAIL', 'Transactional Email', 'Receipts and notices to managers', 0);

CREATE FUNCTION app_public.get_service_pricing(p_active_only boolean DEFAULT true)
RETURNS TABLE (id text, category text, label text, description text, points_cost integer, is_active boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
BEGIN
  IF auth.uid() IS NULL AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'sign-in required' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY SELECT p.id, p.category, p.label, p.description, p.points_cost, p.is_active
  FROM app_public.service_pricing p
  WHERE NOT coalesce(p_active_only, true) OR p.is_active
  ORDER BY p.category, p.id;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.get_service_pricing(boolean) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.get_service_pricing(boolean) TO authenticated, service_role;

-- One row per e-mail the backend handled for a store; written by the e-mail function.
CREATE TABLE app_public.email_log (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  status text NOT NULL,
  email_type text,
  recipient text,
  points_used integer NOT NULL DEFAULT 0
);
CREATE INDEX email_log_store_time ON app_public.email_log (store_id, created_at DESC);
ALTER TABLE app_public.email_log ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON app_public.email_log TO authenticated;
GRANT ALL ON app_public.email_log TO service_role;
CREATE POLICY email_log_member ON app_public.email_log FOR SELECT TO authenticated
  USING (app_public.is_store_member(store_id));
