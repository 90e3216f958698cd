-- What a message was sent for, so the functions can limit guest sends per order.
ALTER TABLE dev.outbox ADD COLUMN IF NOT EXISTS store_id text;
ALTER TABLE dev.outbox ADD COLUMN IF NOT EXISTS order_id text;
