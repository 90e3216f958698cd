-- A deleted store leaves nothing readable, whichever way it goes: its own delete_store or
-- its organisation's delete, whose cascade reaches the store without the procedure.
-- What names the store without a reference (the published guest record keyed by text,
-- share attempts kept after a share goes) is removed here, the approved request that
-- opened it lets its slug go, and the store's files are queued for the gateway, which
-- removes every object under "<store id>/" and "stores/<store id>/" of every bucket.

-- One row per deleted store whose storage objects are still to be removed. Nobody but the
-- gateway's own sweep (as the service role) reads or writes it.
CREATE TABLE app_public.store_storage_deletions (
  store_id uuid PRIMARY KEY,
  deleted_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE app_public.store_storage_deletions ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON app_public.store_storage_deletions FROM PUBLIC, anon, authenticated;
GRANT ALL ON app_public.store_storage_deletions TO service_role;

CREATE FUNCTION app_public.stores_after_delete() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  DELETE FROM app_public.online_settings WHERE store_id = OLD.id::text;
  DELETE FROM app_public.store_share_attempts WHERE source_store_id = OLD.id;
  -- The request that opened the store held its slug for good; with the store gone the
  -- slug is free for a new request or store.
  DELETE FROM app_public.store_requests r
   WHERE r.status = 'approved' AND (r.store_id = OLD.id OR (OLD.slug IS NOT NULL AND r.store_slug = OLD.slug));
  INSERT INTO app_public.store_storage_deletions (store_id) VALUES (OLD.id) ON CONFLICT (store_id) DO NOTHING;
  RETURN OLD;
END
$$;
REVOKE EXECUTE ON FUNCTION app_public.stores_after_delete() FROM PUBLIC, anon, authenticated;

CREATE TRIGGER stores_after_delete AFTER DELETE ON app_public.stores
  FOR EACH ROW EXECUTE FUNCTION app_public.stores_after_delete();

-- The procedure needs no clean-up of its own any more: the trigger does it on every path.
CREATE OR REPLACE FUNCTION app_public.delete_store(p_org_id uuid, p_store_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  PERFORM app_public.require_org_manager(p_org_id);
  PERFORM app_public.require_store_in_org(p_org_id, p_store_id);
  DELETE FROM app_public.stores WHERE id = p_store_id;
END
$$;
REVOKE ALL ON FUNCTION app_public.delete_store(uuid, uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.delete_store(uuid, uuid) TO authenticated, service_role;
