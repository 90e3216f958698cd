-- A display job of an order sent while the backend could not number it carries the
-- sending station's own number for the order ("L3-Kiosk 1"); its daily_seq holds no number.
ALTER TABLE app_public.kds_jobs ADD COLUMN local_seq text;
