-- Uploaded station logs: a private bucket whose objects sit under "<store id>/...";
-- members of the store's organisation may write, read, list and archive them.
INSERT INTO storage.buckets (id, name, public) VALUES ('logs', 'logs', false) ON CONFLICT (id) DO NOTHING;

CREATE FUNCTION app_public.is_log_object_of_member(p_name text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = app_public, pg_temp AS $$
  SELECT CASE
    WHEN (storage.foldername(p_name))[1] ~ '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$'
      THEN app_public.is_store_member(((storage.foldername(p_name))[1])::uuid)
    ELSE false
  END
$$;
REVOKE EXECUTE ON FUNCTION app_public.is_log_object_of_member(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.is_log_object_of_member(text) TO authenticated, service_role;

CREATE POLICY logs_store_members ON storage.objects FOR ALL TO authenticated
  USING (bucket_id = 'logs' AND app_public.is_log_object_of_member(name))
  WITH CHECK (bucket_id = 'logs' AND app_public.is_log_object_of_member(name));
