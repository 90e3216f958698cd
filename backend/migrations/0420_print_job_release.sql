-- A station that stopped while printing leaves its claimed jobs at 'printing', where no
-- claim takes them again. When it comes back it hands its own claims older than the
-- given age back for another try: a receipt printed twice beats one never printed. The
-- age keeps a second running copy of the station from taking a job still printing.
CREATE FUNCTION app_public.release_stale_print_jobs(p_store_id uuid, p_station text, p_older_than_seconds int DEFAULT 120)
RETURNS integer
LANGUAGE sql AS $$
  WITH released AS (
    UPDATE app_public.kds_jobs
       SET status = 'pending',
           last_error = coalesce(last_error, 'interrupted while printing'),
           updated_at = clock_timestamp()
     WHERE store_id = p_store_id AND station_id = p_station AND status = 'printing'
       AND job_type IN ('receipt', 'kitchen', 'pack')
       AND updated_at < clock_timestamp() - make_interval(secs => greatest(coalesce(p_older_than_seconds, 120), 0))
    RETURNING 1
  )
  SELECT count(*)::integer FROM released
$$;
REVOKE EXECUTE ON FUNCTION app_public.release_stale_print_jobs(uuid, text, int) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.release_stale_print_jobs(uuid, text, int) TO authenticated, service_role;
