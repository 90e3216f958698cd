-- A guest order's daily number is the backend's, given when the order is placed: no guest
-- page draws one. The anonymous key draws no numbers of a store's series; members, signed-in
-- guests and the service keep the function.
REVOKE EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.next_daily_seq(uuid, text, integer) TO authenticated, service_role;
