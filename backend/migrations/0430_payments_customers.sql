-- What the pay panel asks besides a card's money movements: a card's balance, a claim of
-- a coupon for a phone and the lookup of a claimed code, and the store's customer records
-- whose points and loyalty counters change only by increments in one locked statement,
-- so two stations never spend the same points or undo each other's counts.

-- The card with this number as the store sees it (org-wide or issued there). A number the
-- store does not see answers found false; only a caller outside the organisation gets an
-- error.
CREATE FUNCTION app_public.giftcard_check_balance(p_org_id uuid, p_store_id uuid, p_card_number text)
RETURNS TABLE (found boolean, active boolean, balance numeric, giftcard_id uuid, expires_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_card app_public.giftcard_tb;
BEGIN
  IF NOT app_public.is_org_member(p_org_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  SELECT g.* INTO v_card FROM app_public.giftcard_tb g
  WHERE g.org_id = p_org_id AND g.card_number = btrim(coalesce(p_card_number, ''))
    AND (g.org_wide OR g.store_id = p_store_id);
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, NULL::boolean, NULL::numeric, NULL::uuid, NULL::timestamptz;
    RETURN;
  END IF;
  RETURN QUERY SELECT true, v_card.active AND (v_card.expires_at IS NULL OR v_card.expires_at >= now()),
                      v_card.balance, v_card.id, v_card.expires_at;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.giftcard_check_balance(uuid, uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.giftcard_check_balance(uuid, uuid, text) TO authenticated, service_role;

-- Claims the coupon with this code (trimmed, upper-cased) that the store sees, for a
-- phone: a new ACTIVE redemption with a code of its own. Refused, with the reason, for an
-- inactive coupon, before starts_at, after expires_at, and once max_redemptions claims
-- exist; the coupon row is locked, so two claims of the last one take turns.
CREATE FUNCTION app_public.coupon_redeem(p_org_id uuid, p_store_id uuid, p_coupon_code text, p_order_amount numeric,
                                         p_order_id text, p_phone text, p_employee_id text)
RETURNS TABLE (success boolean, message text, coupon_id uuid, redemption_id uuid, redemption_code text,
               discount_type text, discount_scope text, discount_amount numeric, coupon_data jsonb)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_coupon app_public.coupon_tb;
  v_used integer;
  v_code text;
  v_id uuid;
  v_amount numeric;
BEGIN
  IF NOT app_public.is_org_member(p_org_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  IF NOT app_public.store_in_org(p_store_id, p_org_id) THEN
    RETURN QUERY SELECT false, 'Store is not in this organisation', NULL::uuid, NULL::uuid, NULL::text, NULL::text,
                        NULL::text, NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;

  SELECT c.* INTO v_coupon FROM app_public.coupon_tb c
  WHERE c.org_id = p_org_id AND c.code = upper(btrim(coalesce(p_coupon_code, '')))
    AND (c.org_wide OR c.store_id = p_store_id)
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Coupon not found', NULL::uuid, NULL::uuid, NULL::text, NULL::text, NULL::text,
                        NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  IF NOT v_coupon.active THEN
    RETURN QUERY SELECT false, 'Coupon is not active', v_coupon.id, NULL::uuid, NULL::text, NULL::text, NULL::text,
                        NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  IF v_coupon.starts_at IS NOT NULL AND v_coupon.starts_at > now() THEN
    RETURN QUERY SELECT false, 'Coupon is not valid yet', v_coupon.id, NULL::uuid, NULL::text, NULL::text, NULL::text,
                        NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  IF v_coupon.expires_at IS NOT NULL AND v_coupon.expires_at < now() THEN
    RETURN QUERY SELECT false, 'Coupon has expired', v_coupon.id, NULL::uuid, NULL::text, NULL::text, NULL::text,
                        NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  IF v_coupon.max_redemptions IS NOT NULL THEN
    SELECT count(*) INTO v_used FROM app_public.coupon_redemption_tb r WHERE r.coupon_id = v_coupon.id;
    IF v_used >= v_coupon.max_redemptions THEN
      RETURN QUERY SELECT false, 'Coupon redemption limit reached', v_coupon.id, NULL::uuid, NULL::text, NULL::text,
                          NULL::text, NULL::numeric, NULL::jsonb;
      RETURN;
    END IF;
  END IF;

  -- Percent coupons take their share of the order amount; every other type its value.
  v_amount := CASE WHEN upper(coalesce(v_coupon.type, '')) IN ('PERCENT', 'PERCENTAGE', '%')
                   THEN round(coalesce(p_order_amount, 0) * coalesce(v_coupon.value, 0) / 100, 2)
                   ELSE coalesce(v_coupon.value, 0) END;
  LOOP
    v_code := upper(substr(replace(gen_random_uuid()::text, '-', ''), 1, 10));
    EXIT WHEN NOT EXISTS (SELECT 1 FROM app_public.coupon_redemption_tb r
                          WHERE r.org_id = p_org_id AND r.redemption_code = v_code);
  END LOOP;
  INSERT INTO app_public.coupon_redemption_tb AS r (org_id, coupon_id, store_id, redemption_code, phone, order_id,
                                                    employee_id)
  VALUES (p_org_id, v_coupon.id, p_store_id, v_code, p_phone, p_order_id, p_employee_id)
  RETURNING r.id INTO v_id;
  RETURN QUERY SELECT true, 'Coupon redeemed', v_coupon.id, v_id, v_code, v_coupon.type, v_coupon.scope, v_amount,
                      v_coupon.data;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.coupon_redeem(uuid, uuid, text, numeric, text, text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.coupon_redeem(uuid, uuid, text, numeric, text, text, text)
  TO authenticated, service_role;

-- The organisation's redemption with this code and its coupon, for applying it to an
-- order; success only while the redemption is ACTIVE and its coupon is active.
CREATE FUNCTION app_public.coupon_lookup_redemption(p_org_id uuid, p_code text)
RETURNS TABLE (success boolean, message text, redemption_id uuid, redemption_code text, status text, phone text,
               coupon_id uuid, coupon_code text, name text, type text, scope text, value numeric, data jsonb)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_red app_public.coupon_redemption_tb;
  v_coupon app_public.coupon_tb;
BEGIN
  IF NOT app_public.is_org_member(p_org_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this organisation' USING ERRCODE = '42501';
  END IF;
  SELECT r.* INTO v_red FROM app_public.coupon_redemption_tb r
  WHERE r.org_id = p_org_id AND r.redemption_code = btrim(coalesce(p_code, ''));
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Redemption not found', NULL::uuid, NULL::text, NULL::text, NULL::text, NULL::uuid,
                        NULL::text, NULL::text, NULL::text, NULL::text, NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  SELECT c.* INTO v_coupon FROM app_public.coupon_tb c WHERE c.id = v_red.coupon_id;
  RETURN QUERY SELECT v_red.status = 'ACTIVE' AND v_coupon.active,
                      CASE WHEN v_red.status <> 'ACTIVE' THEN 'Redemption already used'
                           WHEN NOT v_coupon.active THEN 'Coupon is not active'
                           ELSE 'Redemption found' END,
                      v_red.id, v_red.redemption_code, v_red.status, v_red.phone, v_coupon.id, v_coupon.code,
                      v_coupon.name, v_coupon.type, v_coupon.scope, v_coupon.value, v_coupon.data;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, text) TO authenticated, service_role;

-- A store's customers, by phone.
CREATE TABLE app_public.customer_tb (
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  phone text NOT NULL CHECK (btrim(phone) <> ''),
  name text,
  point integer NOT NULL DEFAULT 0 CHECK (point >= 0),
  ticket integer NOT NULL DEFAULT 0,
  checkin integer NOT NULL DEFAULT 0,
  spending numeric(12, 2) NOT NULL DEFAULT 0,
  street text,
  city text,
  state text,
  zip text,
  email text,
  pvt_msg text,
  last_visit timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (store_id, phone)
);

ALTER TABLE app_public.customer_tb ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.customer_tb TO authenticated;
GRANT ALL ON app_public.customer_tb TO service_role;
CREATE POLICY customer_tb_member ON app_public.customer_tb FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id)) WITH CHECK (app_public.is_store_member(store_id));

-- Adds the given amounts to a customer's counters in one locked update: a negative
-- p_point spends points and is refused, changing nothing, beyond the points held.
CREATE FUNCTION app_public.customer_add_counters(p_store_id uuid, p_phone text, p_checkin integer, p_point integer,
                                                 p_ticket integer, p_spending numeric)
RETURNS TABLE (success boolean, message text, point integer, ticket integer, checkin integer, spending numeric)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_row app_public.customer_tb;
BEGIN
  IF NOT app_public.is_store_member(p_store_id) AND auth.role() IS DISTINCT FROM 'service_role' THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
  SELECT c.* INTO v_row FROM app_public.customer_tb c
  WHERE c.store_id = p_store_id AND c.phone = coalesce(p_phone, '')
  FOR UPDATE;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Customer not found', NULL::integer, NULL::integer, NULL::integer, NULL::numeric;
    RETURN;
  END IF;
  IF v_row.point + coalesce(p_point, 0) < 0 THEN
    RETURN QUERY SELECT false, 'Not enough points', v_row.point, v_row.ticket, v_row.checkin, v_row.spending;
    RETURN;
  END IF;
  UPDATE app_public.customer_tb c
  SET point = c.point + coalesce(p_point, 0), ticket = c.ticket + coalesce(p_ticket, 0),
      checkin = c.checkin + coalesce(p_checkin, 0), spending = c.spending + coalesce(p_spending, 0),
      updated_at = now()
  WHERE c.store_id = v_row.store_id AND c.phone = v_row.phone
  RETURNING c.* INTO v_row;
  RETURN QUERY SELECT true, 'Counters updated', v_row.point, v_row.ticket, v_row.checkin, v_row.spending;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.customer_add_counters(uuid, text, integer, integer, integer, numeric)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.customer_add_counters(uuid, text, integer, integer, integer, numeric)
  TO authenticated, service_role;
