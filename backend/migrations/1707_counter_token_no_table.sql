-- The counter link's token is kept among the tables' tokens under a key of its own; it
-- opens the counter only, never a table of that name: a round, quote, read or receipt
-- naming the key as its table finds no table token.
CREATE OR REPLACE FUNCTION app_public.guest_table_token_ok(p_store_id text, p_table_id text, p_token text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(p_token, '') <> '' AND p_table_id IS DISTINCT FROM ' counter' AND EXISTS (
    SELECT 1 FROM app_public.online_settings o
    WHERE o.store_id = p_store_id AND o.table_tokens ->> p_table_id = p_token)
$$;
REVOKE ALL ON FUNCTION app_public.guest_table_token_ok(text, text, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION app_public.guest_counter_token_ok(p_store_id text, p_token text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
  SELECT coalesce(p_token, '') <> '' AND EXISTS (
    SELECT 1 FROM app_public.online_settings o
    WHERE o.store_id = p_store_id AND o.table_tokens ->> ' counter' = p_token)
$$;
REVOKE ALL ON FUNCTION app_public.guest_counter_token_ok(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_public.guest_counter_token_ok(text, text) TO service_role;
