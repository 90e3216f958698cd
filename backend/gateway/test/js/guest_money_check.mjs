// Guest calls made with the standard JavaScript client, as a guest's browser makes them;
// prints each answer, one JSON object a line, for gateway_guest_money_test to judge.
// Input comes from the environment; nothing is judged here.
import { createClient } from '@supabase/supabase-js'
import WebSocket from 'ws'

const env = (name) => {
  const v = process.env[name]
  if (v === undefined) throw new Error(`${name} is not set`)
  return v
}
const url = env('KESTRIO_URL')
const anonKey = env('KESTRIO_ANON_KEY')

// Each call: {name, token (absent: anonymous), rpc + args, or table + select}.
for (const c of JSON.parse(env('KESTRIO_GUEST_CALLS'))) {
  const options = { db: { schema: 'app_public' }, auth: { persistSession: false } }
  // Node before 22 has no WebSocket of its own; the client takes one for its realtime part.
  if (typeof globalThis.WebSocket === 'undefined') options.realtime = { transport: WebSocket }
  if (c.token) options.accessToken = async () => c.token
  const client = createClient(url, anonKey, options)
  const { data, error } = c.rpc ? await client.rpc(c.rpc, c.args) : await client.from(c.table).select(c.select)
  process.stdout.write(
    JSON.stringify({ name: c.name, data: data ?? null, error: error ? { message: error.message, code: error.code } : null }) +
      '\n',
  )
}
