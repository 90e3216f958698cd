#!/usr/bin/env bash
# Posts one paid KitchenHub order to the local backend that scripts/run.sh serves, as
# KitchenHub delivers it to the "kh-webhook" function.
#   scripts/kh_demo_order.sh <KitchenHub store id> [order id]
# Map the KitchenHub store id to a store first (admin, "3rd Party": Api Key, Init); the
# order then reaches the station named there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kh_store="${1:?usage: kh_demo_order.sh <KitchenHub store id> [order id]}"
order_id="${2:-kh-demo-$(date +%s)}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/kestrio"
port="${KESTRIO_PORT:-54321}"
anon_key="$(sed -n 's/^SUPABASE_ANON_KEY=//p' "$root/build/data/.env.prod")"
secret_file="$data/kh_webhook_secret"
if [ ! -s "$secret_file" ]; then
  # The gateway makes the secret on the first delivery: a refused one makes it.
  curl -s -o /dev/null -X POST "http://127.0.0.1:$port/functions/v1/kh-webhook" \
    -H "apikey: $anon_key" -H "Authorization: Bearer $anon_key" -H "Content-Type: application/json" -d '{}' || true
fi
secret="$(cat "$secret_file")"
now="$(date -u +%Y-%m-%dT%H:%M:%SZ)"
curl -sf -X POST "http://127.0.0.1:$port/functions/v1/kh-webhook" \
  -H "apikey: $anon_key" -H "Authorization: Bearer $anon_key" -H "Content-Type: application/json" \
  -H "x-kh-webhook-secret: $secret" \
  -d "{\"store_id\": \"$kh_store\",
       \"order\": {\"id\": \"$order_id\", \"paid\": true, \"status\": \"new\", \"asap\": true, \"type\": \"delivery\",
                 \"daily_number\": 7, \"number\": \"D-7\"},
       \"provider\": {\"id\": \"doordash\", \"name\": \"DoorDash\"},
       \"timestamps\": {\"placed_at\": \"$now\"},
       \"charges\": {\"subtotal\": \"28.00\", \"total\": \"30.24\", \"tax\": \"2.24\"},
       \"customer\": {\"name\": \"Pat O'Brien\", \"phone_number\": \"555-0100\"},
       \"delivery\": {\"address\": {\"street\": \"1 Main St\", \"city\": \"Portland\", \"state\": \"OR\", \"zipcode\": \"97201\"}},
       \"items\": [{\"id\": \"kh-item-1\", \"name\": \"Beef Pho\", \"quantity\": 2, \"price\": \"29.00\"}]}"
echo
