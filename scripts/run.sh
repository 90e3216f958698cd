#!/usr/bin/env bash
# Sets up what is missing, builds, starts the local backend and then Kestrio.
#   - a persistent PostgreSQL 15 cluster under the user's data folder
#     (${XDG_DATA_HOME:-~/.local/share}/kestrio/pg; as root it belongs to the
#     "postgres" user and lives in /var/lib/kestrio/pg, which that user can reach;
#     KESTRIO_PG_DIR names another folder),
#   - bootstrap and migrations applied on every start,
#   - a JWT secret and a KitchenHub webhook secret generated on first run into
#     owner-only files,
#   - kestrio-backend on ${KESTRIO_LISTEN_ADDRESS:-127.0.0.1}:${KESTRIO_PORT:-54321} (set
#     KESTRIO_LISTEN_ADDRESS=0.0.0.0 and KESTRIO_PUBLIC_HOST=<this machine's address> to
#     open the guest pages to phones on the same network), serving the guest site too,
#   - <build>/data/.env.prod with SUPABASE_URL, SUPABASE_ANON_KEY and PUBLIC_WEB_BASE,
#     and the local Zelmora's addresses and demo key (ZELMORA_*),
#   - a demo organisation, store and user (demo@kestrio.local) and the demo store's
#     settings documents (backend/seed/demo: staff, stations, menu, taxes and fees,
#     printers, floor, KitchenHub on "Counter 1") and its KitchenHub store map row;
#     documents the store already has are kept, `--reset-demo` restores them,
#   - two raw printers on loopback (receipt 9100, kitchen 9101) that keep every job
#     under <data>/printed/ and print one line per job,
#   - the sign-in codes the local gateway sends, printed here as they arrive,
# then starts the program. Everything it started stops when the program exits.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

reset_demo=""
program_args=()
for arg in "$@"; do
  if [ "$arg" = "--reset-demo" ]; then reset_demo="--reset-demo"; else program_args+=("$arg"); fi
done

bash "$root/scripts/setup.sh" --program
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
build_dir="$root/build"
# Configured once: afterwards the build itself runs CMake again when a list file changed,
# and a configure at every start would cost most of a warm start.
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Only what is started below; scripts/test.sh builds the tests as well.
cmake --build "$build_dir" --target program

data="${XDG_DATA_HOME:-$HOME/.local/share}/kestrio"
mkdir -p "$data"
chmod 700 "$data"
pg_bin="/usr/lib/postgresql/15/bin"
pg_port="${KESTRIO_PG_PORT:-54329}"
port="${KESTRIO_PORT:-54321}"

# PostgreSQL refuses to run as root: then the cluster belongs to "postgres".
if [ "$(id -u)" -eq 0 ]; then
  pg_dir="${KESTRIO_PG_DIR:-/var/lib/kestrio/pg}"
  mkdir -p "$pg_dir"
  chown postgres:postgres "$pg_dir"
  as_pg() { runuser -u postgres -- "$@"; }
else
  pg_dir="${KESTRIO_PG_DIR:-$data/pg}"
  mkdir -p "$pg_dir"
  as_pg() { "$@"; }
fi
chmod 700 "$pg_dir"

if [ ! -f "$pg_dir/data/PG_VERSION" ]; then
  echo "run: creating the local database cluster in $pg_dir"
  as_pg "$pg_bin/initdb" -D "$pg_dir/data" -U kestrio --auth=trust -E UTF8 --no-locale >/dev/null
fi
if ! as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" status >/dev/null 2>&1; then
  as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 60 \
    -o "-p $pg_port -k $pg_dir -c listen_addresses=127.0.0.1" start >/dev/null
fi
export KESTRIO_DB_URL="host=127.0.0.1 port=$pg_port dbname=postgres user=kestrio"

# The secret is made once and never leaves this owner-only file.
secret_file="$data/jwt_secret"
if [ ! -s "$secret_file" ]; then
  (umask 077 && head -c 48 /dev/urandom | base64 | tr -d '\n/+=' > "$secret_file")
fi
chmod 600 "$secret_file"
export KESTRIO_JWT_SECRET_FILE="$secret_file"
# KitchenHub's deliveries to "kh-webhook" carry this deployment's own secret; the gateway
# reads it beside the JWT secret.
kh_secret_file="$data/kh_webhook_secret"
if [ ! -s "$kh_secret_file" ]; then
  (umask 077 && head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$kh_secret_file")
fi
chmod 600 "$kh_secret_file"
export KESTRIO_DATA_DIR="$data/gateway"
export KESTRIO_PORT="$port"
export KESTRIO_LISTEN_ADDRESS="${KESTRIO_LISTEN_ADDRESS:-127.0.0.1}"
# Where phones open the guest pages (table QR codes, tip links, receipt links): this
# machine's address as the phones reach it; loopback when nothing else is said.
web_host="${KESTRIO_PUBLIC_HOST:-127.0.0.1}"
# Guest receipt texts must link under the same base the program prints (PUBLIC_WEB_BASE below).
export KESTRIO_PUBLIC_WEB_BASE="http://$web_host:$port"
# The hosted checkout pages and the token issuer are named from the same host: a phone
# that opens "Pay" must reach this machine, not itself.
export KESTRIO_PUBLIC_URL="http://$web_host:$port"
mkdir -p "$KESTRIO_DATA_DIR"

"$build_dir/kestrio-backend" migrate >/dev/null

# A gateway left over from an earlier run that was killed.
pid_file="$data/gateway.pid"
if [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null; then
  kill "$(cat "$pid_file")" 2>/dev/null || true
  sleep 0.5
fi
log="$data/gateway.log"
"$build_dir/kestrio-backend" serve >"$log" 2>&1 &
gateway_pid=$!
echo "$gateway_pid" > "$pid_file"
helper_pids=()
stop_backend() {
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  kill "$gateway_pid" 2>/dev/null || true
  wait "$gateway_pid" 2>/dev/null || true
  rm -f "$pid_file"
  if [ -z "${KESTRIO_KEEP_DB:-}" ]; then
    as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
}
trap stop_backend EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$log" 2>/dev/null && break
  if ! kill -0 "$gateway_pid" 2>/dev/null; then
    echo "run: kestrio-backend did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done

anon_key="$("$build_dir/kestrio-backend" keys | sed -n 's/^anon=//p')"
mkdir -p "$build_dir/data"
# PUBLIC_WEB_BASE: where the guest pages (tip and receipt links) are served; locally the gateway's address.
(umask 077 && printf 'SUPABASE_URL=http://127.0.0.1:%s\nSUPABASE_ANON_KEY=%s\nPUBLIC_WEB_BASE=%s\n' \
  "$port" "$anon_key" "$KESTRIO_PUBLIC_WEB_BASE" > "$build_dir/data/.env.prod")
# The local Zelmora (started below): plain http and ws on loopback.
zelmora_http="${KESTRIO_ZELMORA_PORT:-9180}"
zelmora_feed="$((zelmora_http + 1))"
zelmora_key="zk-demo-local-0001"
printf 'ZELMORA_API_BASE=http://127.0.0.1:%s\nZELMORA_POS_BASE=http://127.0.0.1:%s/prod/pos\nZELMORA_FEED_BASE=ws://127.0.0.1:%s\nZELMORA_DEMO_KEY=%s\n' \
  "$zelmora_http" "$zelmora_http" "$zelmora_feed" "$zelmora_key" >> "$build_dir/data/.env.prod"
# The Facebook login of Instagram's Connect: the gateway serves a local stand-in of it.
printf 'FACEBOOK_WEB_BASE=http://127.0.0.1:%s\n' "$port" >> "$build_dir/data/.env.prod"

# The demo tenant, with fixed ids so that every run finds the same rows.
psql "$KESTRIO_DB_URL" -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
INSERT INTO auth.users (id, email, email_confirmed_at, raw_app_meta_data)
VALUES ('00000000-0000-4000-8000-00000000d001', 'demo@kestrio.local', now(),
        '{"provider":"email","providers":["email"]}')
ON CONFLICT (id) DO NOTHING;
UPDATE app_public.user_profiles SET display_name = coalesce(display_name, 'Demo')
WHERE user_id = '00000000-0000-4000-8000-00000000d001';
INSERT INTO app_public.organizations (id, name)
VALUES ('00000000-0000-4000-8000-00000000d002', 'Demo Restaurant Group') ON CONFLICT (id) DO NOTHING;
INSERT INTO app_public.org_members (org_id, user_id, role)
VALUES ('00000000-0000-4000-8000-00000000d002', '00000000-0000-4000-8000-00000000d001', 'owner')
ON CONFLICT DO NOTHING;
INSERT INTO app_public.stores (id, org_id, name)
VALUES ('00000000-0000-4000-8000-00000000d003', '00000000-0000-4000-8000-00000000d002', 'Demo Store')
ON CONFLICT (id) DO NOTHING;
SQL
# The version file the landing page shows under its download buttons.
service_key="$("$build_dir/kestrio-backend" keys | sed -n 's/^service=//p')"
version="$(sed -n 's/^project(Kestrio VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
printf '%s\n' "$version" | curl -sf -o /dev/null -X POST -H "apikey: $service_key" \
  -H "Authorization: Bearer $service_key" -H "x-upsert: true" -H "Content-Type: text/plain" \
  --data-binary @- "http://127.0.0.1:$port/storage/v1/object/downloads/version.txt" \
  || echo "run: could not store downloads/version.txt" >&2

demo_store="00000000-0000-4000-8000-00000000d003"
"$build_dir/kestrio-backend" seed-demo --store "$demo_store" $reset_demo | sed 's/^/run: /'
# The demo KitchenHub store (the "thirdparty" seed's api_key) belongs to the demo store and
# announces its orders to "Counter 1", the station the seed names; `--reset-demo` takes
# back a mapping changed since.
kh_store="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["data"]["settings"]["api_key"])' \
  "$root/backend/seed/demo/thirdparty.json")"
kh_conflict="DO NOTHING"
if [ -n "$reset_demo" ]; then
  kh_conflict="DO UPDATE SET store_id = EXCLUDED.store_id, station_id = EXCLUDED.station_id, is_active = true"
fi
psql "$KESTRIO_DB_URL" -q -v ON_ERROR_STOP=1 -v kh_store="$kh_store" -v demo_store="$demo_store" \
  -v kh_conflict="$kh_conflict" >/dev/null <<'SQL'
INSERT INTO app_public.kh_store_map (kh_store_id, store_id, station_id)
VALUES (:'kh_store', :'demo_store', 'Counter 1')
ON CONFLICT (kh_store_id) :kh_conflict;
SQL

# The demo store's printers: raw ESC/POS on loopback, each job kept with a readable copy.
printed="$data/printed"
"$build_dir/kestrio-printer" --dir "$printed" receipt=9100 kitchen=9101 &
helper_pids+=($!)

# Zelmora orders for the demo store: post one to http://127.0.0.1:$zelmora_http/dev/orders.
"$build_dir/kestrio-zelmora" "$zelmora_http" "$zelmora_feed" "$zelmora_key" &
helper_pids+=($!)

# KitchenHub orders for the demo store: scripts/kh_demo_order.sh posts one to the webhook.

# Sign-in codes by e-mail and by SMS, as a local mail viewer would show them: only rows
# written from now on.
last_mail="$(psql "$KESTRIO_DB_URL" -At -c 'SELECT coalesce(max(id), 0) FROM dev.outbox')"
(
  while sleep 1; do
    rows="$(psql "$KESTRIO_DB_URL" -At -F $'\t' -v last="$last_mail" -f "$root/scripts/sign_in_codes.sql" \
      2>/dev/null || true)"
    [ -z "$rows" ] && continue
    while IFS=$'\t' read -r id recipient code; do
      echo "Sign-in code for $recipient: $code"
      last_mail="$id"
    done <<< "$rows"
  done
) &
helper_pids+=($!)

echo "run: backend on http://127.0.0.1:$port; sign in as demo@kestrio.local (the code is printed here)"
sed -n '1,2p' "$root/backend/seed/demo/pins.txt"
echo "Printed receipts and kitchen tickets: $printed"
echo "run: a KitchenHub delivery order for the demo store: scripts/kh_demo_order.sh (in another terminal)"

# Without a display (a plain console or ssh session), run under a virtual one.
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  xvfb-run -a "$build_dir/kestrio" "${program_args[@]}" || status=$?
else
  "$build_dir/kestrio" "${program_args[@]}" || status=$?
fi
exit $status
