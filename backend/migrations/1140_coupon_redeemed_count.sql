-- Coupon usage: each redemption keeps the discount it was claimed for and whether it was
-- voided, and each coupon keeps the count of its redemptions that are not voided. The
-- count is kept by the backend alone: members may write every other column.
ALTER TABLE app_public.coupon_redemption_tb
  ADD COLUMN discount_amount numeric,
  ADD COLUMN voided boolean NOT NULL DEFAULT false;
ALTER TABLE app_public.coupon_tb ADD COLUMN redeemed_count integer NOT NULL DEFAULT 0;
UPDATE app_public.coupon_tb c
SET redeemed_count = (SELECT count(*) FROM app_public.coupon_redemption_tb r WHERE r.coupon_id = c.id AND NOT r.voided);

REVOKE INSERT, UPDATE ON app_public.coupon_tb FROM authenticated;
GRANT INSERT (id, org_id, store_id, code, name, type, scope, value, description, image_url, data, max_redemptions,
              starts_at, expires_at, org_wide, active, created_at, updated_at)
  ON app_public.coupon_tb TO authenticated;
GRANT UPDATE (org_id, store_id, code, name, type, scope, value, description, image_url, data, max_redemptions,
              starts_at, expires_at, org_wide, active, created_at, updated_at)
  ON app_public.coupon_tb TO authenticated;

-- Recounts the coupons a redemption change touches (both when one moves to another coupon).
CREATE FUNCTION app_public.coupon_redemption_recount() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_ids uuid[];
BEGIN
  IF TG_OP = 'INSERT' THEN
    v_ids := ARRAY[NEW.coupon_id];
  ELSIF TG_OP = 'DELETE' THEN
    v_ids := ARRAY[OLD.coupon_id];
  ELSE
    v_ids := ARRAY[OLD.coupon_id, NEW.coupon_id];
  END IF;
  UPDATE app_public.coupon_tb c
  SET redeemed_count = (SELECT count(*) FROM app_public.coupon_redemption_tb r WHERE r.coupon_id = c.id AND NOT r.voided)
  WHERE c.id = ANY (v_ids);
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.coupon_redemption_recount() FROM PUBLIC, anon, authenticated;
CREATE TRIGGER coupon_redemption_tb_recount
  AFTER INSERT OR DELETE OR UPDATE OF coupon_id, voided ON app_public.coupon_redemption_tb
  FOR EACH ROW EXECUTE FUNCTION app_public.coupon_redemption_recount();

-- The claim stores the discount it computes; voided redemptions no longer count toward
-- the limit.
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
