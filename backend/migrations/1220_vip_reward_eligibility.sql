-- VIP rewards: a coupon of type "checkin" or "points" claimed for a phone is checked
-- against that phone's check-ins or points in this store, on the server. Customer
-- records are left as they are; the threshold grows with each of the phone's earlier
-- redemptions of the coupon that were not voided.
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
