-- The redemption look-up answers in the terms the order's coupon action reads: the
-- coupon's name, discount kind, scope, value and data, and the amount a claim gives
-- without an order amount (none for a percentage, the value otherwise).
DROP FUNCTION app_public.coupon_lookup_redemption(uuid, text);

CREATE FUNCTION app_public.coupon_lookup_redemption(p_org_id uuid, p_code text)
RETURNS TABLE (success boolean, message text, redemption_id uuid, redemption_code text, status text, phone text,
               coupon_id uuid, coupon_code text, coupon_name text, discount_type text, discount_scope text,
               discount_value numeric, discount_amount numeric, coupon_data jsonb)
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
REVOKE EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.coupon_lookup_redemption(uuid, text) TO authenticated, service_role;
