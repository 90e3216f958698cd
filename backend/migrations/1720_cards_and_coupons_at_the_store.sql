-- Gift cards and coupons are taken at a store, by the people who work there. The balance
-- look-up, a coupon's claim and a claimed code's look-up and use asked for organisation
-- membership only, so a member of one store could claim another store's one-use coupon,
-- mark its claims used and read their phones and its store-only cards' balances. Each now
-- asks whether the caller reaches the store it acts at; a card or coupon counts there only
-- when it is the organisation's or issued at that store, and a claimed code only where
-- its coupon may be taken.

-- The caller reaches the store (or is the service role).
CREATE FUNCTION app_public.require_store_caller(p_store_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' AND NOT app_public.user_reaches_store(auth.uid(), p_store_id) THEN
    RAISE EXCEPTION 'not a member of this store' USING ERRCODE = '42501';
  END IF;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.require_store_caller(uuid) FROM PUBLIC, anon;
REVOKE EXECUTE ON FUNCTION app_public.require_store_caller(uuid) FROM authenticated;

CREATE OR REPLACE FUNCTION app_public.giftcard_check_balance(p_org_id uuid, p_store_id uuid, p_card_number text)
RETURNS TABLE (found boolean, active boolean, balance numeric, giftcard_id uuid, expires_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_card app_public.giftcard_tb;
BEGIN
  PERFORM app_public.require_store_caller(p_store_id);
  SELECT g.* INTO v_card FROM app_public.giftcard_tb g
  WHERE g.org_id = p_org_id AND app_public.store_in_org(p_store_id, p_org_id)
    AND g.card_number = btrim(coalesce(p_card_number, ''))
    AND (g.org_wide OR g.store_id = p_store_id);
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, NULL::boolean, NULL::numeric, NULL::uuid, NULL::timestamptz;
    RETURN;
  END IF;
  RETURN QUERY SELECT true, v_card.active AND (v_card.expires_at IS NULL OR v_card.expires_at >= now()),
                      v_card.balance, v_card.id, v_card.expires_at;
END
$$;

-- A coupon is claimed at a store its people reach.
CREATE OR REPLACE FUNCTION app_public.coupon_redeem(p_org_id uuid, p_store_id uuid, p_coupon_code text, p_order_amount numeric,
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
  v_kind text;
  v_held integer;
  v_taken integer;
BEGIN
  PERFORM app_public.require_store_caller(p_store_id);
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
    SELECT count(*) INTO v_used FROM app_public.coupon_redemption_tb r
    WHERE r.coupon_id = v_coupon.id AND NOT r.voided;
    IF v_used >= v_coupon.max_redemptions THEN
      RETURN QUERY SELECT false, 'Coupon redemption limit reached', v_coupon.id, NULL::uuid, NULL::text, NULL::text,
                          NULL::text, NULL::numeric, NULL::jsonb;
      RETURN;
    END IF;
  END IF;

  -- A reward earned by visits or points is the guest's once per threshold reached: the
  -- counters are never lowered, so each earlier redemption (not voided) raises the bar.
  v_kind := lower(coalesce(v_coupon.type, ''));
  IF v_kind IN ('checkin', 'points') AND nullif(btrim(coalesce(p_phone, '')), '') IS NOT NULL THEN
    IF v_kind = 'checkin' THEN
      -- The page's check-ins are the visits vip_checkin records, which leave the
      -- record's loyalty counter alone; either count is one the guest is shown.
      SELECT greatest(
               coalesce((SELECT c.checkin FROM app_public.customer_tb c
                         WHERE c.store_id = p_store_id AND c.phone = p_phone), 0),
               (SELECT count(*)::integer FROM app_public.customer_checkin_tb k
                WHERE k.store_id = p_store_id AND k.phone = p_phone))
      INTO v_held;
    ELSE
      SELECT c.point INTO v_held FROM app_public.customer_tb c WHERE c.store_id = p_store_id AND c.phone = p_phone;
    END IF;
    SELECT count(*) INTO v_taken FROM app_public.coupon_redemption_tb r
    WHERE r.coupon_id = v_coupon.id AND r.store_id = p_store_id AND r.phone = p_phone AND NOT r.voided;
    IF coalesce(v_held, 0) < trunc(coalesce(v_coupon.value, 0)) * (v_taken + 1) THEN
      RETURN QUERY SELECT false, 'Not eligible yet', v_coupon.id, NULL::uuid, NULL::text, NULL::text, NULL::text,
                          NULL::numeric, NULL::jsonb;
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
                                                    employee_id, discount_amount)
  VALUES (p_org_id, v_coupon.id, p_store_id, v_code, p_phone, p_order_id, p_employee_id, v_amount)
  RETURNING r.id INTO v_id;
  RETURN QUERY SELECT true, 'Coupon redeemed', v_coupon.id, v_id, v_code, v_coupon.type, v_coupon.scope, v_amount,
                      v_coupon.data;
END
$$;

-- Marks the organisation's ACTIVE claim with this code used for the order at this store,
-- when its coupon may be taken there.
CREATE OR REPLACE FUNCTION app_public.coupon_use_redemption(p_org_id uuid, p_code text, p_order_id text, p_store_id uuid)
RETURNS TABLE (success boolean, message text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_red app_public.coupon_redemption_tb;
BEGIN
  PERFORM app_public.require_store_caller(p_store_id);
  IF p_order_id IS NULL OR btrim(p_order_id) = '' THEN
    RETURN QUERY SELECT false, 'An order id is required';
    RETURN;
  END IF;
  IF NOT app_public.store_in_org(p_store_id, p_org_id) THEN
    RETURN QUERY SELECT false, 'Store is not in this organisation';
    RETURN;
  END IF;

  SELECT r.* INTO v_red FROM app_public.coupon_redemption_tb r
  JOIN app_public.coupon_tb c ON c.id = r.coupon_id
  WHERE r.org_id = p_org_id AND r.redemption_code = btrim(coalesce(p_code, ''))
    AND (c.org_wide OR c.store_id = p_store_id)
  FOR UPDATE OF r;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Redemption not found';
    RETURN;
  END IF;
  IF v_red.status = 'USED' THEN
    IF v_red.order_id = p_order_id THEN
      RETURN QUERY SELECT true, 'Redemption already used for this order';
    ELSE
      RETURN QUERY SELECT false, 'Redemption already used';
    END IF;
    RETURN;
  END IF;
  IF v_red.status <> 'ACTIVE' THEN
    RETURN QUERY SELECT false, 'Redemption is not active';
    RETURN;
  END IF;

  UPDATE app_public.coupon_redemption_tb r
  SET status = 'USED', order_id = p_order_id, used_store_id = p_store_id, used_at = now()
  WHERE r.id = v_red.id;
  RETURN QUERY SELECT true, 'Redemption used';
END
$$;

-- The look-up takes the station's store, as the claim and the use do.
DROP FUNCTION app_public.coupon_lookup_redemption(uuid, text);
CREATE FUNCTION app_public.coupon_lookup_redemption(p_org_id uuid, p_store_id uuid, p_code text)
RETURNS TABLE (success boolean, message text, redemption_id uuid, redemption_code text, status text, phone text,
               coupon_id uuid, coupon_code text, coupon_name text, discount_type text, discount_scope text,
               discount_value numeric, discount_amount numeric, coupon_data jsonb)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  v_red app_public.coupon_redemption_tb;
  v_coupon app_public.coupon_tb;
BEGIN
  PERFORM app_public.require_store_caller(p_store_id);
  SELECT r.* INTO v_red FROM app_public.coupon_redemption_tb r
  JOIN app_public.coupon_tb c ON c.id = r.coupon_id
  WHERE r.org_id = p_org_id AND app_public.store_in_org(p_store_id, p_org_id)
    AND r.redemption_code = btrim(coalesce(p_code, ''))
    AND (c.org_wide OR c.store_id = p_store_id);
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 'Redemption not found', NULL::uuid, NULL::text, NULL::text, NULL::text, NULL::uuid,
                        NULL::text, NULL::text, NULL::text, NULL::text, NULL::numeric, NULL::numeric, NULL::jsonb;
    RETURN;
  END IF;
  SELECT c.* INTO v_coupon FROM app_public.coupon_tb c WHERE c.id = v_red.coupon_id;
  RETURN QUERY SELECT v_red.status = 'ACTIVE' AND v_coupon.active,
                      CASE WHEN v_red.status <> 'ACTIVE' THEN 'Redemption already used'
                           WHEN NOT v_coupon.active THEN 'Coupon is not active'
                           ELSE 'Redemption found' END,
                      v_red.id, v_red.redemption_code, v_red.status, v_red.phone, v_coupon.id, v_coupon.code,
                      v_coupon.name, v_coupon.type, v_coupon.scope, coalesce(v_coupon.value, 0),
                      CASE WHEN upper(coalesce(v_coupon.type, '')) IN ('PERCENT', 'PERCENTAGE', '%') THEN 0::numeric
                           ELSE coalesce(v_coupon.value, 0) END,
                      v_coupon.data;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, uuid, text) TO authenticated, service_role;
