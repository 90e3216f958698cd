-- The saved batch close results of one store and business date, oldest first, for the
-- batch history. Security invoker: the table's policy keeps each member to the rows of
-- their own stores, and a non-member gets no rows rather than an error.
CREATE INDEX batch_results_store_batch_date ON app_public.batch_results (store_id, batch_date);

CREATE FUNCTION app_public.get_batch_results_by_date(p_store_id uuid, p_batch_date text)
RETURNS TABLE (created_at timestamptz, station_id text, data jsonb)
LANGUAGE sql STABLE SECURITY INVOKER SET search_path = app_public, pg_temp AS $$
  SELECT r.created_at, r.station_id, r.data
  FROM app_public.batch_results r
  WHERE r.store_id = p_store_id AND r.batch_date = p_batch_date AND app_public.is_store_member(r.store_id)
  ORDER BY r.created_at, r.id;
$$;

REVOKE EXECUTE ON FUNCTION app_public.get_batch_results_by_date(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.get_batch_results_by_date(uuid, text) TO authenticated, service_role;
