-- One change is checked for every distinct subscriber in one statement: for each caller
-- in turn (its role and claims, transaction-local) the caller's query runs over the
-- changed row's key, so the table's rights and row-level security decide as they would
-- for the caller's own read. The answer is one row per caller, in order: the row as
-- JSON text, or null where the caller may not read it (an error, such as a missing
-- table right, counts as not readable).
--
-- p_callers: [{"role": ..., "claims": {...}, "q": index into p_queries}, ...]
-- p_queries: query texts that take the row's key (jsonb) as $1 and return one text
-- p_key: the changed row's key, or the whole old row of a deletion
--
-- It sets any role the connecting user may take, so only that user (the gateway, which
-- owns the bootstrap) may run it.
CREATE OR REPLACE FUNCTION realtime.read_as_each(p_callers jsonb, p_queries jsonb, p_key jsonb)
RETURNS TABLE (caller int, row_json text)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  c record;
  got text;
  me text := current_user;
BEGIN
  FOR c IN SELECT e.value AS v, e.ordinality AS n FROM jsonb_array_elements(p_callers) WITH ORDINALITY AS e
           ORDER BY e.ordinality LOOP
    got := NULL;
    BEGIN
      PERFORM set_config('role', c.v ->> 'role', true),
              set_config('request.jwt.claims', (c.v -> 'claims')::text, true);
      EXECUTE p_queries ->> ((c.v ->> 'q')::int) INTO got USING p_key;
    EXCEPTION WHEN OTHERS THEN
      got := NULL;
    END;
    PERFORM set_config('role', me, true);
    caller := c.n - 1;
    row_json := got;
    RETURN NEXT;
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION realtime.read_as_each(jsonb, jsonb, jsonb) FROM PUBLIC;
