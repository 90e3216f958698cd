-- Deleting a store: the cascade deletes its settings, orders, print jobs, time cards and
-- waitlist rows, whose event triggers would append events for the store being deleted
-- (and fail on store_events' reference to it). An event is appended only while its store
-- exists; every event trigger goes through this one procedure.
CREATE OR REPLACE FUNCTION app_public.append_store_event(p_store_id uuid, p_event_type text, p_entity_type text,
                                                         p_entity_id text, p_filter_key text, p_cloud_rev bigint,
                                                         p_payload jsonb)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key, cloud_rev,
                                       triggered_by, payload)
  SELECT p_store_id, p_event_type, p_entity_type, p_entity_id, coalesce(p_filter_key, p_store_id::text),
         p_cloud_rev, coalesce(auth.email(), auth.uid()::text), p_payload
  WHERE EXISTS (SELECT 1 FROM app_public.stores s WHERE s.id = p_store_id)
$$;
REVOKE EXECUTE ON FUNCTION app_public.append_store_event(uuid, text, text, text, text, bigint, jsonb)
  FROM PUBLIC, anon, authenticated;

-- The same for the item-sales rollup: taking a going store's orders off its rollup would
-- insert rows for a store that is no longer there.
CREATE OR REPLACE FUNCTION app_public.item_rollup_apply(p_store uuid, p_ymd text, p_kind text, p_source text,
                                                        p_data jsonb, p_sign integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM stores s WHERE s.id = p_store) THEN
    RETURN;
  END IF;
  INSERT INTO item_rollup AS r (store_id, y_m_d, hour, order_kind, order_source, cat_id, item_id, item_name, mod_id,
                                mod_name, item_qty, item_sales, mod_qty, mod_sales, order_count)
  SELECT c.store_id, c.y_m_d, c.hour, c.order_kind, c.order_source, c.cat_id, c.item_id, c.item_name, c.mod_id,
         c.mod_name, p_sign * c.item_qty, p_sign * c.item_sales, p_sign * c.mod_qty, p_sign * c.mod_sales,
         p_sign * c.order_count
  FROM item_rollup_of(p_store, p_ymd, p_kind, p_source, p_data) AS c
  -- One lock order for every writer, so two stations' saves cannot deadlock here.
  ORDER BY c.cat_id, c.item_id, c.item_name, c.mod_id NULLS FIRST
  ON CONFLICT ON CONSTRAINT item_rollup_key DO UPDATE SET
    item_qty = r.item_qty + EXCLUDED.item_qty, item_sales = r.item_sales + EXCLUDED.item_sales,
    mod_qty = r.mod_qty + EXCLUDED.mod_qty, mod_sales = r.mod_sales + EXCLUDED.mod_sales,
    order_count = r.order_count + EXCLUDED.order_count;
  IF p_sign < 0 THEN
    DELETE FROM item_rollup r
     WHERE r.store_id = p_store AND r.y_m_d = p_ymd AND r.order_count = 0 AND r.item_qty = 0 AND r.mod_qty = 0
       AND r.item_sales = 0 AND r.mod_sales = 0;
  END IF;
END
$$;
-- The rollup is written by the order trigger alone, which runs as the owner: no caller
-- role applies, computes or reads a rollup through these.
REVOKE EXECUTE ON FUNCTION app_public.item_rollup_apply(uuid, text, text, text, jsonb, integer),
  app_public.item_rollup_of(uuid, text, text, text, jsonb), app_public.item_rollup_number(jsonb),
  app_public.item_rollup_count(jsonb), app_public.item_rollup_mod_counted(jsonb)
  FROM PUBLIC, anon, authenticated;

-- Two tables name the store without a reference to it (the published guest record keys
-- it as text, share attempts are kept after a share goes); they go with the store.
CREATE OR REPLACE FUNCTION app_public.delete_store(p_org_id uuid, p_store_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_store_in_org(p_org_id, p_store_id);
  DELETE FROM app_public.stores WHERE id = p_store_id;
  DELETE FROM app_public.online_settings WHERE store_id = p_store_id::text;
  DELETE FROM app_public.store_share_attempts WHERE source_store_id = p_store_id;
END
$$;
