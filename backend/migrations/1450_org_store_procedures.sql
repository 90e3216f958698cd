-- A store changes only through its procedures: create_store, rename_store, delete_store
-- and the transfers. Without this the owners' and admins' write policy let them PATCH a
-- store's slug (taking one a pending request holds) or its org_id (moving a store past
-- the transfer and its membership clean-up). Reads keep their own policies.
DROP POLICY stores_write ON app_public.stores;

-- A transfer decided after the store already left the offering organisation (another
-- transfer, a platform repair) would pull it out of wherever it is now: refused.
CREATE OR REPLACE FUNCTION app_public.accept_store_transfer(p_transfer_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
DECLARE
  v_row app_public.store_transfers := app_public.pending_transfer_for(p_transfer_id, true);
  v_moved integer;
BEGIN
  UPDATE app_public.stores SET org_id = v_row.to_org_id
  WHERE id = v_row.store_id AND org_id = v_row.from_org_id;
  GET DIAGNOSTICS v_moved = ROW_COUNT;
  IF v_moved = 0 THEN
    RAISE EXCEPTION 'the store is no longer in the organization that offered it' USING ERRCODE = '55000';
  END IF;
  -- Store membership follows organisation membership.
  DELETE FROM app_public.store_members sm
  WHERE sm.store_id = v_row.store_id
    AND NOT EXISTS (SELECT 1 FROM app_public.org_members m WHERE m.org_id = v_row.to_org_id AND m.user_id = sm.user_id);
  UPDATE app_public.store_transfers SET status = 'accepted', decided_by = auth.uid(), decided_at = now()
  WHERE id = v_row.id;
END
$$;
REVOKE ALL ON FUNCTION app_public.accept_store_transfer(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.accept_store_transfer(uuid) TO authenticated, service_role;

-- Pending invitations carry other people's addresses: the organisation's managers only,
-- as every other manager procedure decides it.
CREATE OR REPLACE FUNCTION app_public.list_org_invites(p_org_id uuid)
RETURNS TABLE (invite_id uuid, identifier text, role text, invited_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$
BEGIN
  IF NOT app_public.is_org_manager(p_org_id) THEN
    RAISE EXCEPTION 'only owners and admins see invitations' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT i.id, i.identifier, i.role, i.invited_at
    FROM app_public.org_invites i
    WHERE i.org_id = p_org_id AND i.status = 'pending' AND (i.expires_at IS NULL OR i.expires_at > now())
    ORDER BY i.invited_at DESC;
END
$$;
REVOKE ALL ON FUNCTION app_public.list_org_invites(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION app_public.list_org_invites(uuid) TO authenticated, service_role;
