#!/usr/bin/env bash
# Posts one paid KitchenHub delivery order to the local backend that scripts/run.sh
# serves, as KitchenHub delivers it to the "kh-webhook" function. With run.sh running,
# in another terminal:
#   scripts/kh_demo_order.sh [KitchenHub store id] [order id]
# The store id defaults to the demo store's (the "thirdparty" seed's api_key), which
# run.sh maps to the demo store: "Counter 1" takes the order in and prints its kitchen
# ticket on the demo kitchen printer (a line in run.sh's output, the job under
# <data>/printed/). Another KitchenHub store id must be mapped first (admin, "3rd Party":
# Api Key, Auto Station, Init). Posting the same order id again takes nothing in twice.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seed_store="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["data"]["settings"]["api_key"])' \
  "$root/backend/seed/demo/thirdparty.json")"
kh_store="${1:-$seed_store}"
order_id="${2:-kh-demo-$(date +%s)}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/kestrio"
port="${KESTRIO_PORT:-54321}"
env_file="$root/build/data/.env.prod"
secret_file="$data/kh_webhook_secret"
if [ ! -s "$env_file" ] || [ ! -s "$secret_file" ]; then
  echo "kh_demo_order: start scripts/run.sh first (it writes $env_file and $secret_file)" >&2
  exit 1
fi
anon_key="$(sed -n 's/^SUPABASE_ANON_KEY=//p' "$env_file")"
secret="$(cat "$secret_file")"
# The body is written by json.dumps: the ids given are data, never JSON text.
body="$(python3 - "$kh_store" "$order_id" <<'PY'
import datetime, json, sys
kh_store, order_id = sys.argv[1], sys.argv[2]
placed = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
print(json.dumps({
    "store_id": kh_store,
    "order": {"id": order_id, "paid": True, "status": "new", "asap": True, "type": "delivery",
              "daily_number": 7, "number": "D-7"},
    "provider": {"id": "doordash", "name": "DoorDash"},
    "timestamps": {"placed_at": placed},
    "charges": {"subtotal": "29.00", "total": "31.39", "tax": "2.39"},
    "customer": {"name": "Pat O'Brien", "phone_number": "555-0100"},
    "delivery": {"address": {"street": "1 Main St", "city": "Portland", "state": "OR", "zipcode": "97201"}},
    "items": [{"id": "kh-item-1", "name": "Beef Pho", "quantity": 2, "price": "29.00"}],
}))
PY
)"
# The secret is read from a header file, never shown in the process list.
curl -sS --fail-with-body -X POST "http://127.0.0.1:$port/functions/v1/kh-webhook" \
  -H "apikey: $anon_key" -H "Authorization: Bearer $anon_key" -H "Content-Type: application/json" \
  -H @<(printf 'x-kh-webhook-secret: %s\n' "$secret") --data-binary @- <<< "$body"
echo
