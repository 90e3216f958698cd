-- The store picture gallery: a public bucket whose objects sit under
-- "stores/<store id>/..." (the gallery folder and the menu items' pictures), and one
-- metadata row per gallery picture. Anyone reads a public link; only members of the
-- store write, replace, list or remove objects of its folder and its rows.
INSERT INTO storage.buckets (id, name, public) VALUES ('store_gallery', 'store_gallery', true)
  ON CONFLICT (id) DO UPDATE SET public = true;

CREATE FUNCTION app_public.is_gallery_object_of_member(p_name text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = app_public, pg_temp AS $$
  SELECT CASE
    WHEN (storage.foldername(p_name))[1] = 'stores'
     AND (storage.foldername(p_name))[2] ~ '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$'
      THEN app_public.is_store_member(((storage.foldername(p_name))[2])::uuid)
    ELSE false
  END
$$;
REVOKE EXECUTE ON FUNCTION app_public.is_gallery_object_of_member(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.is_gallery_object_of_member(text) TO authenticated, service_role;

CREATE POLICY store_gallery_members ON storage.objects FOR ALL TO authenticated
  USING (bucket_id = 'store_gallery' AND app_public.is_gallery_object_of_member(name))
  WITH CHECK (bucket_id = 'store_gallery' AND app_public.is_gallery_object_of_member(name));

CREATE TABLE app_public.store_gallery_assets (
  object_path text PRIMARY KEY,
  store_id uuid NOT NULL REFERENCES app_public.stores (id) ON DELETE CASCADE,
  title text,
  tags text[] NOT NULL DEFAULT '{}',
  note text,
  thumb_path text,
  status text NOT NULL DEFAULT 'ready',
  error text,
  thumb_status text NOT NULL DEFAULT 'none',
  thumb_error text,
  updated_at timestamptz NOT NULL DEFAULT now(),
  -- A row names a picture of its own store only.
  CONSTRAINT store_gallery_assets_in_store_folder
    CHECK (starts_with(object_path, 'stores/' || store_id::text || '/'))
);
CREATE INDEX store_gallery_assets_store ON app_public.store_gallery_assets (store_id);

ALTER TABLE app_public.store_gallery_assets ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE, DELETE ON app_public.store_gallery_assets TO authenticated;
GRANT ALL ON app_public.store_gallery_assets TO service_role;
-- An upsert on object_path that meets another store's row is refused by USING on the
-- update, so a path cannot be taken over either.
CREATE POLICY store_gallery_assets_own ON app_public.store_gallery_assets FOR ALL TO authenticated
  USING (app_public.is_store_member(store_id))
  WITH CHECK (app_public.is_store_member(store_id));
