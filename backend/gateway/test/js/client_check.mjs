// Talks to the local gateway with the standard JavaScript client and its defaults, and
// prints what came back, one JSON object a line, for gateway_client_test to judge.
// Input comes from the environment (see gateway_client_test); nothing is judged here.
import { createClient } from '@supabase/supabase-js'
import WebSocket from 'ws'

const env = (name) => {
  const v = process.env[name]
  if (v === undefined) throw new Error(`${name} is not set`)
  return v
}
const say = (obj) => process.stdout.write(JSON.stringify(obj) + '\n')
const url = env('KESTRIO_URL')
const token = env('KESTRIO_ACCESS_TOKEN')

// What the realtime part waits for: the inserted row and an answered heartbeat.
const seen = { changed: false, beat: false, done: () => {} }
const settle = () => seen.changed && seen.beat && seen.done(true)

// Node before 22 has no WebSocket of its own; the client takes one as its transport.
const realtime = {
  heartbeatIntervalMs: 500,
  heartbeatCallback: (status) => {
    if (status !== 'ok' || seen.beat) return
    seen.beat = true
    say({ kind: 'heartbeat', status })
    settle()
  },
}
if (typeof globalThis.WebSocket === 'undefined') realtime.transport = WebSocket
const user = createClient(url, env('KESTRIO_ANON_KEY'), {
  accessToken: async () => token,
  db: { schema: 'app_public' },
  realtime,
})
const service = createClient(url, env('KESTRIO_SERVICE_KEY'), { auth: { persistSession: false }, realtime })

// Table queries: each case is a list of [method, ...arguments] calls on from(table).
for (const c of JSON.parse(env('KESTRIO_CASES'))) {
  let q = user.from(c.table)
  for (const [method, ...args] of c.calls) q = q[method](...args)
  const { data, error } = await q
  say({ kind: 'rest', name: c.name, data, error: error ? error.message : null })
}

// A Blob upload goes out as multipart/form-data.
{
  const up = JSON.parse(env('KESTRIO_UPLOAD'))
  const bytes = Buffer.from(up.base64, 'base64')
  const blob = new Blob([bytes], { type: up.contentType })
  const bucket = service.storage.from(up.bucket)
  const { data, error } = await bucket.upload(up.path, blob, { upsert: true })
  const got = error ? null : await bucket.download(up.path)
  const downloaded = got && got.data ? Buffer.from(await got.data.arrayBuffer()).toString('base64') : null
  say({ kind: 'upload', data, error: error ? error.message : null, downloaded, type: got?.data?.type ?? null })
}

{
  const { data, error } = await user.functions.invoke('send-sms', { body: JSON.parse(env('KESTRIO_SMS')) })
  say({ kind: 'function', data, error: error ? error.message : null })
}

// Realtime with the client's default protocol version: subscribe, then wait for the
// row the test inserts once it reads "subscribed", and for an answered heartbeat.
{
  const rt = JSON.parse(env('KESTRIO_REALTIME'))
  say({ kind: 'realtime', vsn: user.realtime.vsn ?? null })
  const done = new Promise((resolve) => {
    seen.done = resolve
    user
      .channel(rt.channel)
      .on('postgres_changes', { event: 'INSERT', schema: 'app_public', table: rt.table, filter: rt.filter }, (p) => {
        say({ kind: 'change', record: p.new })
        seen.changed = true
        settle()
      })
      .subscribe((status, err) => say({ kind: 'subscribed', status, error: err ? String(err) : null }))
  })
  const ok = await Promise.race([done, new Promise((r) => setTimeout(() => r(false), 15000))])
  if (!ok) say({ kind: 'timeout', changed: seen.changed, beat: seen.beat })
  await user.removeAllChannels()
  process.exit(ok ? 0 : 1)
}
