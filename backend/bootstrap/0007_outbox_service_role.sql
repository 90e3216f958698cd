-- The functions server works as service_role: with the developer outbox switched on it
-- writes messages there, as the local gateway does, and the tests read them back.
GRANT USAGE ON SCHEMA dev TO service_role;
GRANT SELECT, INSERT ON dev.outbox TO service_role;
GRANT USAGE ON SEQUENCE dev.outbox_id_seq TO service_role;
