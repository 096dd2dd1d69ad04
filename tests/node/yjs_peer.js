// The npm package yjs as the peer of our document library in the
// interoperation tests.
//
//   node yjs_peer.js gen DIR    writes documents and updates made by yjs
//   node yjs_peer.js traces DIR FIRST COUNT
//                               writes random multi-client traces
//   node yjs_peer.js exchange DIR
//                               the yjs side of a one-round state exchange
//   node yjs_peer.js check DIR  loads what our library wrote into DIR and
//                               compares the content yjs sees with the
//                               rendering our library wrote beside it
//
// Both sides render a document as the same canonical JSON text (render()).
'use strict'
const fs = require('fs')
const path = require('path')
const Y = require('yjs')

// ------------------------------------------------------------ rendering

function num (n) {
  if (Number.isInteger(n) && Math.abs(n) <= 2 ** 53 && !(n === 0 && 1 / n < 0)) return String(n)
  const b = Buffer.alloc(8)
  b.writeDoubleBE(n)
  return JSON.stringify('f:' + b.toString('hex'))
}

function str (s) {
  // Well-formed strings only; keys and values in the tests are.
  return JSON.stringify(s)
}

function sortedKeys (keys) {
  return keys.slice().sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)))
}

function plain (v) {
  if (v === undefined) return '{"$undefined":true}'
  if (v === null) return 'null'
  switch (typeof v) {
    case 'boolean': return v ? 'true' : 'false'
    case 'number': return num(v)
    case 'bigint': return '{"$bigint":' + str(v.toString()) + '}'
    case 'string': return str(v)
  }
  if (v instanceof Uint8Array) return '{"$bytes":' + str(Buffer.from(v).toString('hex')) + '}'
  if (v instanceof Y.AbstractType || v instanceof Y.Doc) return shared(v)
  if (Array.isArray(v)) return '[' + v.map(plain).join(',') + ']'
  const keys = sortedKeys(Object.keys(v))
  return '{' + keys.map(k => str(k) + ':' + plain(v[k])).join(',') + '}'
}

function mapPart (t) {
  const keys = []
  t._map.forEach((item, key) => { if (!item.deleted) keys.push(key) })
  return '{' + sortedKeys(keys).map(k => {
    const item = t._map.get(k)
    const content = item.content.getContent()
    return str(k) + ':' + plain(content[content.length - 1])
  }).join(',') + '}'
}

function listPart (t) {
  const out = []
  let n = t._start
  while (n !== null) {
    if (!n.deleted && n.countable) n.content.getContent().forEach(c => out.push(plain(c)))
    n = n.right
  }
  return '[' + out.join(',') + ']'
}

function textOf (t) {
  let s = ''
  let n = t._start
  while (n !== null) {
    if (!n.deleted && n.content.constructor === Y.ContentString) s += n.content.str
    n = n.right
  }
  return s
}

function shared (t) {
  if (t instanceof Y.Doc) return '{"$doc":' + str(t.guid) + '}'
  if (t instanceof Y.XmlText) return '{"$xmltext":' + str(textOf(t)) + ',"attrs":' + mapPart(t) + '}'
  if (t instanceof Y.Text) return '{"$text":' + str(textOf(t)) + '}'
  if (t instanceof Y.XmlElement) return '{"$xmlelement":' + str(t.nodeName) + ',"attrs":' + mapPart(t) + ',"children":' + listPart(t) + '}'
  if (t instanceof Y.XmlHook) return '{"$xmlhook":' + str(t.hookName) + ',"map":' + mapPart(t) + '}'
  if (t instanceof Y.XmlFragment) return '{"$xmlfragment":' + listPart(t) + '}'
  if (t instanceof Y.Array) return '{"$array":' + listPart(t) + '}'
  return '{"$map":' + mapPart(t) + '}'
}

// The whole document: its root types, sorted by name. Roots are read as maps
// unless their name says otherwise.
const ROOT_KINDS = { list: Y.Array, text: Y.Text, xml: Y.XmlFragment }
function render (doc) {
  const names = sortedKeys(Array.from(doc.share.keys()))
  const parts = []
  for (const name of names) {
    const t = doc.get(name, ROOT_KINDS[name] || Y.Map)
    const body = shared(t)
    if (body === '{"$map":{}}' || body === '{"$array":[]}') continue
    parts.push(str(name) + ':' + body)
  }
  return '{' + parts.join(',') + '}'
}

// ------------------------------------------------------------ scenarios written by yjs

function newDoc (client, gc = true) {
  const d = new Y.Doc({ gc })
  d.clientID = client
  return d
}

function save (dir, name, doc, extra = {}) {
  fs.writeFileSync(path.join(dir, name + '.bin'), Y.encodeStateAsUpdate(doc))
  fs.writeFileSync(path.join(dir, name + '.json'), render(doc))
  for (const [k, v] of Object.entries(extra)) fs.writeFileSync(path.join(dir, name + '.' + k), v)
}

// Writes a list of updates as one file: u32 count, then u32 length and bytes each.
function packUpdates (updates) {
  const parts = [Buffer.alloc(4)]
  parts[0].writeUInt32LE(updates.length)
  for (const u of updates) {
    const len = Buffer.alloc(4)
    len.writeUInt32LE(u.length)
    parts.push(len, Buffer.from(u))
  }
  return Buffer.concat(parts)
}

function unpackUpdates (buf) {
  const n = buf.readUInt32LE(0)
  const out = []
  let p = 4
  for (let i = 0; i < n; i++) {
    const len = buf.readUInt32LE(p)
    out.push(new Uint8Array(buf.subarray(p + 4, p + 4 + len)))
    p += 4 + len
  }
  return out
}

function recordUpdates (doc) {
  const updates = []
  doc.on('update', u => updates.push(u))
  return updates
}

function genValues (dir) {
  const d = newDoc(1001)
  const updates = recordUpdates(d)
  const wb = d.getMap('workbook')
  const values = {
    int: 42,
    negInt: -7,
    bigInt: 2 ** 40,
    float: 1.5,
    f32: 0.25,
    f64: 0.1,
    negZero: -0,
    nan: NaN,
    inf: Infinity,
    ninf: -Infinity,
    maxInt31: 2147483647,
    beyondInt31: 2147483648,
    big: 2n ** 62n,
    negBig: -(2n ** 63n),
    str: 'héllo "world"\n\t\u0001 😀 中文',
    empty: '',
    yes: true,
    no: false,
    nil: null,
    undef: undefined,
    bytes: new Uint8Array([0, 1, 2, 254, 255]),
    list: [1, 'a', [null, { x: 1 }], true],
    obj: { b: 2, a: [1, { z: 'q' }], 'ключ': 'значение' }
  }
  d.transact(() => { for (const [k, v] of Object.entries(values)) wb.set(k, v) }, 'user')
  d.transact(() => {
    const sheets = d.getMap('sheets')
    const s1 = sheets.set('s1', new Y.Map())
    const cells = s1.set('cells', new Y.Map())
    for (let i = 0; i < 20; i++) {
      const c = cells.set('c' + i, new Y.Map())
      c.set('v', i * 1.5)
      if (i % 3 === 0) c.set('f', '=A' + i)
    }
    const order = s1.set('rowOrder', new Y.Array())
    order.insert(0, Array.from({ length: 50 }, (_, i) => 'r' + i))
  })
  d.transact(() => {
    const s1 = d.getMap('sheets').get('s1')
    const order = s1.get('rowOrder')
    order.insert(10, ['x1', 'x2'])
    order.delete(20, 5)
    order.push(['end'])
    order.insert(0, [new Y.Map([['k', 1]]), new Y.Array()])
    s1.get('cells').delete('c4')
    s1.get('cells').set('c5', 'plain now')
    wb.delete('nil')
    wb.set('int', 43)
  })
  d.transact(() => {
    // Replace a nested map by another.
    const s1 = d.getMap('sheets').get('s1')
    const props = new Y.Map()
    props.set('name', 'Sheet1')
    s1.set('properties', props)
    s1.set('properties', new Y.Map([['name', 'Renamed']]))
  })
  const list = d.getArray('list')
  for (let i = 0; i < 30; i++) d.transact(() => list.insert(Math.floor(i / 2), [i]))
  d.transact(() => list.delete(3, 4))
  save(dir, 'values', d, { updates: packUpdates(updates) })
}

function sync (a, b) {
  Y.applyUpdate(b, Y.encodeStateAsUpdate(a, Y.encodeStateVector(b)))
  Y.applyUpdate(a, Y.encodeStateAsUpdate(b, Y.encodeStateVector(a)))
}

function genConcurrent (dir) {
  const docs = [newDoc(7), newDoc(3), newDoc(12)]
  const all = docs.map(recordUpdates)
  const base = docs[0]
  base.transact(() => {
    base.getMap('workbook').set('shared', 'base')
    const l = base.getArray('list')
    l.insert(0, ['a', 'b', 'c'])
    base.getMap('sheets').set('m', new Y.Map([['x', 1]]))
  })
  sync(base, docs[1])
  sync(base, docs[2])
  docs.forEach((d, i) => d.transact(() => {
    const wb = d.getMap('workbook')
    wb.set('shared', 'client' + d.clientID)
    wb.set('k' + i, i)
    if (i === 1) wb.delete('shared')
    const l = d.getArray('list')
    l.insert(1, ['ins' + d.clientID])
    l.insert(0, ['head' + d.clientID])
    l.push(['tail' + d.clientID])
    if (i === 2) l.delete(2, 1)
    const m = d.getMap('sheets').get('m')
    m.set('x', d.clientID)
    m.set('n' + i, new Y.Map([['deep', i]]))
    if (i === 0) d.getMap('sheets').set('m', new Y.Map([['replaced', true]]))
  }))
  // A second round between two clients only, then everyone meets.
  sync(docs[1], docs[2])
  docs[1].transact(() => docs[1].getArray('list').insert(2, ['after12']))
  docs[2].transact(() => docs[2].getArray('list').insert(2, ['after3']))
  sync(docs[0], docs[1])
  sync(docs[1], docs[2])
  sync(docs[0], docs[1])
  const flat = []
  all.forEach(u => flat.push(...u))
  save(dir, 'concurrent', docs[0], { updates: packUpdates(flat) })
}

function genTextXml (dir) {
  const d = newDoc(55)
  const updates = recordUpdates(d)
  const t = d.getText('text')
  d.transact(() => {
    t.insert(0, 'Hello world 😀!')
    t.format(0, 5, { bold: true })
    t.insertEmbed(5, { image: 'x.png' })
  })
  d.transact(() => { t.delete(2, 3); t.insert(1, 'ZZ', { italic: true }) })
  const x = d.getXmlFragment('xml')
  d.transact(() => {
    const p = new Y.XmlElement('p')
    p.setAttribute('class', 'para')
    const tx = new Y.XmlText()
    tx.insert(0, 'inside')
    p.insert(0, [tx])
    x.insert(0, [p, new Y.XmlText('tail'), new Y.XmlHook('hook')])
    x.get(2).set('hk', 'hv')
  })
  d.transact(() => {
    const m = d.getMap('workbook')
    m.set('sub', new Y.Doc({ guid: 'sub-guid-1' }))
    const nestedText = new Y.Text('nested text')
    m.set('t', nestedText)
  })
  save(dir, 'textxml', d, { updates: packUpdates(updates) })
}

function genGc (dir) {
  for (const gc of [true, false]) {
    const d = newDoc(77, gc)
    const updates = recordUpdates(d)
    const m = d.getMap('sheets')
    d.transact(() => {
      for (let i = 0; i < 10; i++) m.set('s' + i, new Y.Map([['a', new Y.Map([['b', i]])], ['l', Y.Array.from([1, 2, 3])]]))
    })
    d.transact(() => { for (let i = 0; i < 10; i += 2) m.delete('s' + i) })
    d.transact(() => { m.get('s1').get('l').delete(0, 2); m.get('s3').set('a', 'replaced') })
    const l = d.getArray('list')
    d.transact(() => { l.insert(0, Array.from({ length: 100 }, (_, i) => i)) })
    d.transact(() => { l.delete(10, 50) })
    save(dir, gc ? 'gc_on' : 'gc_off', d, { updates: packUpdates(updates) })
  }
}

// The yjs side of a two-way sync: a base document and yjs's concurrent edits.
function genSync (dir) {
  const base = newDoc(500)
  base.transact(() => {
    const wb = base.getMap('workbook')
    wb.set('title', 'base')
    wb.set('n', 1)
    const s = base.getMap('sheets').set('s', new Y.Map())
    s.set('cells', new Y.Map([['a', 1], ['b', 2]]))
    s.set('rowOrder', Y.Array.from(['r0', 'r1', 'r2', 'r3']))
  })
  fs.writeFileSync(path.join(dir, 'sync_base.bin'), Y.encodeStateAsUpdate(base))
  const b = newDoc(200)
  Y.applyUpdate(b, Y.encodeStateAsUpdate(base))
  const sv = Y.encodeStateVector(b)
  b.transact(() => {
    const wb = b.getMap('workbook')
    wb.set('title', 'from yjs')
    wb.set('yjsOnly', true)
    const s = b.getMap('sheets').get('s')
    s.get('cells').set('a', 'yjs')
    s.get('cells').delete('b')
    s.get('rowOrder').insert(2, ['y1', 'y2'])
    s.get('rowOrder').delete(0, 1)
    s.set('props', new Y.Map([['by', 'yjs']]))
  }, 'user')
  fs.writeFileSync(path.join(dir, 'sync_b_edit.bin'), Y.encodeStateAsUpdate(b, sv))
  fs.writeFileSync(path.join(dir, 'sync_b_full.bin'), Y.encodeStateAsUpdate(b))
}

// Many clients editing the same maps, arrays and texts at random, syncing in
// random pairs; the converged document and every update.
function genRandom (dir) {
  let seed = 12345
  const rand = () => {
    seed = (seed + 0x6D2B79F5) | 0
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed)
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
  const int = n => Math.floor(rand() * n)
  const ids = [1, 2, 300, 2 ** 31 + 5, 4000000000]
  const docs = ids.map(id => newDoc(id))
  const all = docs.map(recordUpdates)
  for (let round = 0; round < 400; round++) {
    const d = docs[int(docs.length)]
    d.transact(() => {
      const wb = d.getMap('workbook')
      const list = d.getArray('list')
      const text = d.getText('text')
      switch (int(8)) {
        case 0: wb.set('k' + int(6), int(1000)); break
        case 1: wb.delete('k' + int(6)); break
        case 2: {
          const m = new Y.Map()
          m.set('v', rand())
          wb.set('m' + int(3), m)
          break
        }
        case 3: {
          const m = wb.get('m' + int(3))
          if (m instanceof Y.Map) m.set('x' + int(3), 'c' + d.clientID)
          break
        }
        case 4: {
          const n = 1 + int(3)
          list.insert(int(list.length + 1), Array.from({ length: n }, (_, i) => d.clientID + ':' + round + ':' + i))
          break
        }
        case 5: if (list.length > 0) { const at = int(list.length); list.delete(at, Math.min(1 + int(3), list.length - at)) } break
        case 6: text.insert(int(text.length + 1), String.fromCharCode(97 + int(26)).repeat(1 + int(3))); break
        case 7: if (text.length > 0) { const at = int(text.length); text.delete(at, Math.min(1 + int(2), text.length - at)) } break
      }
    })
    if (rand() < 0.3) sync(docs[int(docs.length)], docs[int(docs.length)])
  }
  for (let i = 0; i < docs.length; i++) for (let j = 0; j < docs.length; j++) if (i !== j) sync(docs[i], docs[j])
  const flat = []
  all.forEach(u => flat.push(...u))
  save(dir, 'random', docs[0], { updates: packUpdates(flat) })
}

// ------------------------------------------------------------ random traces

function rng (seed) {
  let a = seed | 0
  return () => {
    a = (a + 0x6D2B79F5) | 0
    let t = Math.imul(a ^ (a >>> 15), 1 | a)
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

// One random trace: 3 to 7 clients (gc on or off each), 20 to 200 steps of
// one to three edits each, frequent one-way syncs between random pairs. The
// edits: inserts of 1 to 8 values and deletions of random ranges in arrays
// (the root "list" and arrays inside maps), text insertions and deletions
// (surrogate pairs included), and maps nested two deep under "sheets" with
// keys set, replaced and deleted at every level.
function randomTrace (seed) {
  const rand = rng(seed * 7919 + 17)
  const int = n => Math.floor(rand() * n)
  const pick = a => a[int(a.length)]
  const nClients = 3 + int(5)
  const ids = new Set()
  while (ids.size < nClients) {
    const r = int(4)
    ids.add(r === 0 ? 1 + int(50) : r === 1 ? 2 ** 31 + int(1000) : r === 2 ? 2 ** 40 + int(1000) : 1 + int(2 ** 32 - 2))
  }
  const docs = Array.from(ids).map(id => newDoc(id, rand() < 0.5))
  const updates = []
  docs.forEach(d => d.on('update', u => updates.push(u)))
  const texts = ['a', 'bc', 'x y', 'héllo', '😀', 'a😀b', '中文', '\u00e9\u00e9']
  const longKey = i => ('00000000000000000000000000000' + i.toString(16)).slice(-32)
  const value = () => {
    switch (int(9)) {
      case 0: return int(1000)
      case 1: return rand() * 1e6 - 5e5
      case 2: return pick(texts)
      case 3: return rand() < 0.5
      case 4: return null
      case 5: return { k: int(5), l: [1, 'x', { z: null }] }
      case 6: return [int(3), pick(texts)]
      case 7: return new Uint8Array([int(256), int(256)])
      default: return 'v' + int(100)
    }
  }
  const values = n => Array.from({ length: n }, value)
  const arrayEdit = arr => {
    if (arr.length > 0 && rand() < 0.4) {
      const at = int(arr.length)
      arr.delete(at, 1 + int(Math.min(arr.length - at, 8)))
    } else {
      const vals = values(1 + int(8))
      if (rand() < 0.15) vals[int(vals.length)] = rand() < 0.5 ? new Y.Map([['m', int(9)]]) : Y.Array.from([int(9)])
      arr.insert(int(arr.length + 1), vals)
    }
  }
  const level1Key = () => rand() < 0.3 ? longKey(int(6)) : 'c' + int(5)
  const edit = d => {
    const sheets = d.getMap('sheets')
    switch (int(10)) {
      case 0: case 1: arrayEdit(d.getArray('list')); break
      case 2: {
        const t = d.getText('text')
        if (t.length > 0 && rand() < 0.4) {
          const at = int(t.length)
          t.delete(at, 1 + int(Math.min(t.length - at, 6)))
        } else {
          t.insert(int(t.length + 1), pick(texts).repeat(1 + int(3)))
        }
        break
      }
      case 3: {
        const k = 's' + int(4)
        const r = int(6)
        if (r === 0) sheets.delete(k)
        else if (r === 1) sheets.set(k, value())
        else if (!(sheets.get(k) instanceof Y.Map)) sheets.set(k, new Y.Map([['rows', new Y.Array()]]))
        break
      }
      default: {
        const s = sheets.get('s' + int(4))
        if (!(s instanceof Y.Map)) break
        const r = int(7)
        if (r === 0) {
          const rows = s.get('rows')
          if (rows instanceof Y.Array) arrayEdit(rows)
          else s.set('rows', new Y.Array())
        } else if (r === 1) {
          s.delete(level1Key())
        } else if (r === 2) {
          s.set(level1Key(), value())
        } else {
          const k = level1Key()
          const c = s.get(k)
          if (!(c instanceof Y.Map) || rand() < 0.1) {
            s.set(k, new Y.Map([['v0', value()]]))
          } else if (rand() < 0.35) {
            c.delete('v' + int(4))
          } else {
            c.set('v' + int(4), value())
          }
        }
      }
    }
  }
  const steps = 20 + int(181)
  for (let step = 0; step < steps; step++) {
    const d = pick(docs)
    d.transact(() => { for (let n = 1 + int(3); n > 0; n--) edit(d) })
    if (rand() < 0.6) {
      const from = pick(docs)
      const to = pick(docs)
      if (from !== to) Y.applyUpdate(to, Y.encodeStateAsUpdate(from, Y.encodeStateVector(to)))
    }
  }
  for (const a of docs) for (const b of docs) if (a !== b) sync(a, b)
  return { doc: docs[0], updates, rand }
}

// Writes traces FIRST .. FIRST+COUNT-1: trace<seed>.bin (yjs's full state),
// .json (its rendering), .updates (every update in the order yjs emitted
// them) and .split (one byte per update: which of two replicas holds it).
function traces (dir, first, count) {
  for (let seed = first; seed < first + count; seed++) {
    const { doc, updates, rand } = randomTrace(seed)
    const split = Buffer.from(updates.map(() => (rand() < 0.5 ? 0 : 1)))
    save(dir, 'trace' + seed, doc, { updates: packUpdates(updates), split })
  }
}

// The yjs side of one exchange: for every trace<seed>.ours.sv, a yjs replica
// holding the updates marked 1 in .split writes its state vector
// (.yjs.sv) and its diff against ours (.yjs.diff).
function halfDoc (dir, name) {
  const d = new Y.Doc()
  const split = fs.readFileSync(path.join(dir, name + '.split'))
  unpackUpdates(fs.readFileSync(path.join(dir, name + '.updates'))).forEach((u, i) => {
    if (split[i] === 1) Y.applyUpdate(d, u)
  })
  return d
}

function exchange (dir) {
  for (const f of fs.readdirSync(dir).sort()) {
    if (!f.endsWith('.ours.sv')) continue
    const name = f.slice(0, -'.ours.sv'.length)
    const d = halfDoc(dir, name)
    fs.writeFileSync(path.join(dir, name + '.yjs.sv'), Y.encodeStateVector(d))
    fs.writeFileSync(path.join(dir, name + '.yjs.diff'), Y.encodeStateAsUpdate(d, fs.readFileSync(path.join(dir, f))))
  }
}

function gen (dir) {
  genRandom(dir)
  genValues(dir)
  genConcurrent(dir)
  genTextXml(dir)
  genGc(dir)
  genSync(dir)
}

// ------------------------------------------------------------ checking what we wrote

function check (dir) {
  let failures = 0
  let checked = 0
  const expectEq = (what, got, want) => {
    checked++
    if (got !== want) {
      failures++
      console.log('MISMATCH ' + what + '\n  yjs:  ' + got + '\n  ours: ' + want)
    }
  }
  for (const f of fs.readdirSync(dir).sort()) {
    if (!f.endsWith('.ours.bin')) continue
    const name = f.slice(0, -'.ours.bin'.length)
    const want = fs.readFileSync(path.join(dir, name + '.ours.json'), 'utf8')
    const d = new Y.Doc()
    Y.applyUpdate(d, fs.readFileSync(path.join(dir, f)))
    expectEq(name + ' (full state)', render(d), want)
    const upath = path.join(dir, name + '.ours.updates')
    if (fs.existsSync(upath)) {
      const d2 = new Y.Doc()
      for (const u of unpackUpdates(fs.readFileSync(upath))) Y.applyUpdate(d2, u)
      expectEq(name + ' (updates)', render(d2), want)
    }
    // A document that also passed through yjs first must render as yjs rendered it.
    const orig = path.join(dir, name + '.json')
    if (fs.existsSync(orig)) expectEq(name + ' (round trip)', render(d), fs.readFileSync(orig, 'utf8'))
  }
  // The two-way sync: yjs's side takes our edits.
  const aEdit = path.join(dir, 'sync_a_edit.ours.upd')
  if (fs.existsSync(aEdit)) {
    const b = new Y.Doc()
    Y.applyUpdate(b, fs.readFileSync(path.join(dir, 'sync_b_full.bin')))
    Y.applyUpdate(b, fs.readFileSync(aEdit))
    expectEq('two-way sync', render(b), fs.readFileSync(path.join(dir, 'sync_after.ours.json'), 'utf8'))
  }
  // The other half of each exchange: the yjs replica takes our diff.
  for (const f of fs.readdirSync(dir).sort()) {
    if (!f.endsWith('.ours.diff')) continue
    const name = f.slice(0, -'.ours.diff'.length)
    const d = halfDoc(dir, name)
    Y.applyUpdate(d, fs.readFileSync(path.join(dir, f)))
    expectEq(name + ' (one exchange)', render(d), fs.readFileSync(path.join(dir, name + '.json'), 'utf8'))
  }
  console.log(checked + ' checked, ' + failures + ' mismatched')
  process.exit(failures === 0 && checked > 0 ? 0 : 1)
}

const [cmd, dir, ...args] = process.argv.slice(2)
if (cmd === 'gen') gen(dir)
else if (cmd === 'traces') traces(dir, Number(args[0]), Number(args[1]))
else if (cmd === 'exchange') exchange(dir)
else if (cmd === 'check') check(dir)
else {
  console.error('usage: node yjs_peer.js gen|traces|exchange|check DIR [FIRST COUNT]')
  process.exit(2)
}
