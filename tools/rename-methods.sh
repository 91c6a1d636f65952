#!/usr/bin/env bash
# Renames every method and free function of the tree to PascalCase, the naming rule of
# docs/architecture.md, and leaves a tree that builds.
#
#   tools/rename-methods.sh [-p BUILD_DIR] [-j JOBS]
#
# BUILD_DIR (default build/dev) must be configured, with every target that has sources in
# platform/ framework/ services/ game/ app/ tests/ bench/ tools/ (the dev preset is), so that its
# compile_commands.json covers them; nothing needs to be built. JOBS (default 8) parallel processes.
# Run it on a clean checkout: it edits the tree in place, then build and test.
#
# Needs clang-tidy-14, run-clang-tidy-14, clang-apply-replacements-14, clang-format and Debian's
# python3-clang-14 and python3-yaml.
#
# The steps:
#  1. Fix-ups that must come first (pre_rename below): PopupQueue's private Commands() becomes
#     MutableCommands(), since the public commands() takes its name.
#  2. clang-tidy's readability-identifier-naming with the options of .clang-tidy (and its list of
#     kept names) over every translation unit, exporting its fixes; clang-apply-replacements merges
#     the fixes that several translation units make to one header. One difference: size() and
#     data() are renamed where they are properties (Rect::size() becomes Size()) and kept where
#     they are the containers' (an integer size, a pointer data), which a name alone cannot tell.
#  3. What the renaming breaks, found on the tree as it was (libclang, embedded below):
#     - a method that gets the name of a type hides that type inside its class, its derived classes
#       and its out-of-line members (GCC even rejects uses written before the method's declaration,
#       "changes meaning"): such uses of the type are qualified with its namespace ("eng::Transform");
#     - a nested type whose own class gets a method of its name cannot be named at all any more:
#       the type takes the suffix "Type" (Rigidbody::Settings becomes Rigidbody::SettingsType);
#     - a method that would take its own class's name (the constructor's) gets the prefix "Get"
#       (Text::text() becomes Text::GetText());
#     - NAME_OVERRIDES: Result's ok() and pending() become IsOk() and IsPending(), as its factories
#       are Ok() and Pending();
#     - two methods of one class that would get one name and the same parameters stop the script.
#  4. All replacements applied at once, then clang-format on the files that changed.
#  5. Reports what no tool can fix: methods clang-tidy cannot rename (one of their uses is spelled
#     inside a macro's body), gmock's MOCK_METHOD names, headers that no file includes (their
#     methods are not renamed).
set -euo pipefail

main() {
  cd "$(dirname "$0")/.."
  root=$(pwd -P)

  build=build/dev
  jobs=8
  while [ $# -gt 0 ]; do
    case "$1" in
      -p) build=$2; shift 2 ;;
      -j) jobs=$2; shift 2 ;;
      -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
      *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
  done
  build=$(cd "$build" && pwd -P)
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "$build/compile_commands.json is missing: configure first (cmake --preset dev)" >&2
    exit 1
  fi
  for tool in clang-tidy-14 run-clang-tidy-14 clang-apply-replacements-14 clang-format; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
  done
  /usr/bin/python3 -c 'import clang.cindex, yaml' 2>/dev/null ||
    { echo "libclang's Python binding is missing: apt-get install python3-clang-14 python3-yaml" >&2; exit 1; }

  # The options come from .clang-tidy, as for every later check of changed files.
  if ! clang-tidy-14 --dump-config platform/base/log.cpp 2>/dev/null |
    grep -q 'readability-identifier-naming.MethodCase'; then
    echo ".clang-tidy has no readability-identifier-naming options: nothing would be renamed" >&2
    exit 1
  fi
  dirs="platform|framework|services|game|app|tests|bench|tools"
  sources="^$root/($dirs)/"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  start=$(date +%s)
  before=$(git status --porcelain --untracked-files=no)
  python_tool="$work/rename_helper.py"
  write_helper >"$python_tool"

  # Coverage: every source file is in the database, every header is included by some file.
  /usr/bin/python3 "$python_tool" coverage "$root" "$build"

  # 1. Fix-ups before the analysis (its offsets are those of the tree it reads).
  #    PopupQueue's private writable list would share its name with the public commands().
  pre_rename() { # file pattern replacement
    if grep -qE "$2" "$1"; then
      sed -i -E "s/$2/$3/g" "$1"
    else
      echo "fix-up not needed any more (nothing matches '$2' in $1)" >&2
    fi
  }
  pre_rename framework/ui/popup_queue.h '\bCommands\(\)' 'MutableCommands()'
  pre_rename framework/ui/popup_queue.cpp '\bCommands\(\)' 'MutableCommands()'

  # 2. The renaming, exported.
  mkdir -p "$work/fixes"
  echo "clang-tidy over $(grep -c '"file"' "$build/compile_commands.json") translation units, -j $jobs" >&2
  clang-tidy-14 --dump-config platform/base/log.cpp >"$work/dumped.yaml" 2>/dev/null
  config=$(/usr/bin/python3 "$python_tool" config "$work/dumped.yaml")
  run-clang-tidy-14 -p "$build" -j "$jobs" -quiet -config="$config" \
    -header-filter="$sources" -export-fixes "$work/fixes/rename.yaml" "$sources" >"$work/tidy.log" 2>&1 ||
    { tail -20 "$work/tidy.log" >&2; echo "clang-tidy failed (log above)" >&2; exit 1; }
  if grep -q "error:" "$work/tidy.log"; then
    grep "error:" "$work/tidy.log" | sort -u | head -20 >&2
    echo "clang-tidy reported compile errors: fix the tree (or the database) first" >&2
    exit 1
  fi

  # 3. What the renaming breaks, and the overridden names.
  /usr/bin/python3 "$python_tool" qualify "$root" "$build" "$work/fixes/rename.yaml" "$work/fixes/qualify.yaml" "$jobs"

  # 4. Everything at once.
  clang-apply-replacements-14 "$work/fixes"
  changed=$(git diff --name-only -- '*.h' '*.cpp')
  if [ -n "$changed" ]; then
    echo "$changed" | xargs -P "$jobs" -n 20 clang-format -i
  fi

  # 5. What needs a person.
  status=0
  if grep -rnE 'MOCK_(CONST_)?METHOD[0-9]*\(' --include='*.h' --include='*.cpp' platform framework services game app tests bench tools; then
    echo "MOCK_METHOD names above are spelled by a macro: rename each to its base's new name" >&2
    status=1
  fi
  echo "renamed in $(echo "$changed" | grep -c . || true) files in $(( $(date +%s) - start )) s;" \
    "now build every preset and run the tests" >&2
  [ -z "$before" ] || echo "note: the tree had local changes before the run" >&2
  return $status
}

# The helper that step 3 and the coverage check run with /usr/bin/python3 (Debian's, which has
# the libclang binding).
write_helper() {
  cat <<'PYTHON'
# Reads the renaming exported by clang-tidy, parses every translation unit with libclang as the
# tree is before the renaming, and writes replacements for what the renaming would break (see step 3
# above). Also overrides the new name of the methods listed in NAME_OVERRIDES, and checks coverage.


import ctypes
import json
import multiprocessing
import os
import re
import shlex
import sys

import clang.cindex as ci
import yaml

ci.Config.set_library_file("/usr/lib/llvm-14/lib/libclang-14.so.1")
K = ci.CursorKind

ROOT = ""
SOURCE_RE = None
NEW_NAMES = set()
RENAMED = {}
# New names other than the PascalCase form, by the header that declares the method: Result's
# predicates would take the names of its factories Ok() and Pending().
NAME_OVERRIDES = {
    ("platform/base/result.h", "ok"): "IsOk",
    ("platform/base/result.h", "pending"): "IsPending",
}
# Container members by name that are properties elsewhere: kept only when their result is the
# container's (a size is an integer, data a pointer).
PROPERTY_OR_PROTOCOL = {"size": ci.TypeKind.POINTER, "data": ci.TypeKind.POINTER}
# Prefixed to the new name of a method that would take its own class's name, the constructor's.
GET_PREFIX = "Get"
# Appended to a nested type's name when a method of its own class gets that name.
NESTED_SUFFIX = "Type"

CLASS_KINDS = {K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}
MEMBER_KINDS = {K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION, K.FUNCTION_TEMPLATE}
TYPE_DECL_KINDS = {K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE, K.ENUM_DECL, K.TYPEDEF_DECL,
                   K.TYPE_ALIAS_DECL, K.TYPE_ALIAS_TEMPLATE_DECL, K.UNION_DECL}


def spelling_location(loc):
    f = ci.c_object_p()
    line, col, offset = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    ci.conf.lib.clang_getSpellingLocation(loc, ctypes.byref(f), ctypes.byref(line), ctypes.byref(col),
                                          ctypes.byref(offset))
    if not f:
        return None, 0
    return os.path.realpath(ci.File(f).name), offset.value


ci.conf.lib.clang_getSpellingLocation.argtypes = [ci.SourceLocation, ctypes.POINTER(ci.c_object_p),
                                                  ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                                  ctypes.POINTER(ctypes.c_uint)]
ci.conf.lib.clang_getSpellingLocation.restype = None


def ours(path):
    return path is not None and SOURCE_RE.match(path) is not None


def new_name(method):
    f = method.location.file
    if f is not None:
        override = NAME_OVERRIDES.get((os.path.relpath(os.path.realpath(f.name), ROOT), method.spelling))
        if override is not None:
            return override
    name = RENAMED.get(method.spelling, method.spelling)
    parent = method.semantic_parent
    if name != method.spelling and parent is not None and parent.spelling == name:
        return GET_PREFIX + name
    return name


_methods_cache = {}


def method_names(cls):
    """The names, after the renaming, of the methods a class declares or inherits."""
    cls = cls.get_definition() or cls
    key = cls.hash
    if key in _methods_cache:
        return _methods_cache[key]
    _methods_cache[key] = set()
    names = set()
    for child in cls.get_children():
        if child.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE):
            names.add(new_name(child))
        elif child.kind == K.CXX_BASE_SPECIFIER:
            base = child.type.get_declaration()
            if base is None or base.kind == K.NO_DECL_FOUND:
                base = child.referenced
            if base is None:
                continue
            # An instantiated base shows no members: read its template.
            template = ci.conf.lib.clang_getSpecializedCursorTemplate(base)
            if template is not None and template.kind in CLASS_KINDS:
                names |= method_names(template)
            names |= method_names(base)
    _methods_cache[key] = names
    return names


def is_container_member(method):
    result = method.result_type.get_canonical()
    if method.spelling == "size":
        return result.kind in (ci.TypeKind.UINT, ci.TypeKind.ULONG, ci.TypeKind.ULONGLONG, ci.TypeKind.INT,
                               ci.TypeKind.LONG, ci.TypeKind.LONGLONG, ci.TypeKind.USHORT, ci.TypeKind.SHORT)
    return result.kind == PROPERTY_OR_PROTOCOL[method.spelling]


def hidden_in_own_class(decl):
    """True for a nested type whose own class gets a method of the same name."""
    decl = decl.get_definition() or decl
    parent = decl.semantic_parent
    return parent is not None and parent.kind in CLASS_KINDS and decl.spelling in NEW_NAMES \
        and decl.spelling in method_names(parent)


def qualifier(decl):
    """The prefix that names the type's scope from anywhere, or None when it cannot be written."""
    parts = []
    parent = decl.semantic_parent
    while parent is not None and parent.kind != K.TRANSLATION_UNIT:
        if parent.kind == K.NAMESPACE:
            if not parent.spelling:
                return None  # an unnamed namespace
            parts.append(parent.spelling)
        elif parent.kind in CLASS_KINDS:
            return None  # a nested type is hidden by a method of its own class: see the manual list
        else:
            return None
        parent = parent.semantic_parent
    if decl.spelling == "std" or (parts and parts[-1] == "std"):
        return None
    return "::".join(reversed(parts)) + "::" if parts else "::"


class Walker:
    def __init__(self):
        self.inserts = {}  # (file, offset) -> text
        self.renames = {}  # (file, offset) -> (length, text)
        self.self_named = {}  # the method's (file, offset) -> its new name
        self.protocol = set()  # (file, offset) of size() and data() members that keep their names
        self.problems = set()
        self.texts = {}

    def text(self, path):
        if path not in self.texts:
            with open(path, "rb") as f:
                self.texts[path] = f.read()
        return self.texts[path]

    def visit(self, cursor, scopes):
        top = cursor.kind in (K.TRANSLATION_UNIT, K.NAMESPACE)
        for child in cursor.get_children():
            if top and child.kind != K.NAMESPACE:
                f = child.location.file
                if f is None or not ours(os.path.realpath(f.name)):
                    continue
            inner = scopes
            if child.kind in CLASS_KINDS and child.is_definition():
                inner = scopes + [(child, -1, None)]
                self.check_collisions(child)
            elif child.kind in MEMBER_KINDS and child.semantic_parent is not None \
                    and child.semantic_parent.kind in CLASS_KINDS:
                if child.lexical_parent is not None and child.lexical_parent.kind in CLASS_KINDS:
                    inner = scopes + [(child.semantic_parent, -1, None)]
                else:
                    npath, noffset = spelling_location(child.location)
                    inner = scopes + [(child.semantic_parent, noffset, npath)]
            elif child.kind in (K.TYPE_REF, K.TEMPLATE_REF):
                self.check_ref(child, scopes)
            if child.kind in TYPE_DECL_KINDS and hidden_in_own_class(child):
                self.rename_at(child.location, child.spelling)
            elif child.kind in (K.CONSTRUCTOR, K.DESTRUCTOR) and child.semantic_parent is not None \
                    and hidden_in_own_class(child.semantic_parent):
                self.rename_at(child.location, child.semantic_parent.spelling)
            self.visit(child, inner)

    def check_collisions(self, cls):
        """Reports two methods of one class whose names become the same (ok() and a factory Ok())."""
        spellings = {}
        for child in cls.get_children():
            if child.kind == K.CXX_METHOD and child.spelling in PROPERTY_OR_PROTOCOL \
                    and is_container_member(child):
                self.protocol.add(spelling_location(child.canonical.location))
            if child.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE) and child.spelling in RENAMED \
                    and RENAMED[child.spelling] == cls.spelling:
                # text() of Text cannot become Text(), the constructor's name: GetText() it is.
                path, offset = spelling_location(child.canonical.location)
                self.self_named[(path, offset)] = GET_PREFIX + cls.spelling
            if child.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE):
                parameters = tuple(a.type.spelling for a in child.get_arguments())
                spellings.setdefault((new_name(child), parameters), set()).add(child.spelling)
        for (name, _), originals in spellings.items():
            if len(originals) > 1:
                path, _ = spelling_location(cls.location)
                self.problems.add(f"error: {path}: {cls.spelling} has methods {' and '.join(sorted(originals))} "
                                  f"with the same parameters, both called {name} after the renaming: add a fix-up")

    def rename_at(self, location, name):
        path, offset = spelling_location(location)
        if not ours(path):
            return
        text = self.text(path)
        if text[offset:offset + 1] == b"~":
            offset += 1
        if text[offset:offset + len(name)].decode() != name:
            self.problems.add(f"{path}:{offset}: the nested type {name} is not written here; rename it by hand")
            return
        self.renames[(path, offset)] = (len(name), name + NESTED_SUFFIX)

    def check_ref(self, ref, scopes):
        decl = ref.referenced
        if decl is None or decl.kind not in TYPE_DECL_KINDS:
            return
        if hidden_in_own_class(decl):
            self.rename_at(ref.location, decl.spelling)
            return
        name = decl.spelling
        if name not in NEW_NAMES or not scopes:
            return
        path, offset = spelling_location(ref.location)
        if not ours(path):
            return
        hidden_by = None
        for cls, start, start_path in scopes:
            if start >= 0 and start_path == path and offset < start:
                continue  # the return type of an out-of-line definition: namespace scope
            if name in method_names(cls):
                hidden_by = cls
                break
        if hidden_by is None:
            return
        text = self.text(path)
        if text[offset:offset + len(name)].decode() != name:
            return  # not written here (a macro's own body): reported by the compiler
        before = text[:offset].rstrip()
        if before.endswith(b"::") or re.search(rb"(class|struct|enum|union|typename)$", before):
            return
        after = text[offset + len(name):].lstrip()
        if after.startswith(b"::"):
            return
        prefix = qualifier(decl)
        if prefix is None:
            self.problems.add(f"{path}:{offset}: type {name} is hidden by {hidden_by.spelling}::{name}() "
                              "and cannot be qualified")
            return
        self.inserts[(path, offset)] = prefix


def parse_one(entry):
    directory, file, arguments = entry
    args = []
    skip = False
    for i, a in enumerate(arguments[1:]):
        if skip:
            skip = False
            continue
        if a in ("-o", "-c"):
            skip = a == "-o"
            continue
        if os.path.realpath(os.path.join(directory, a)) == file:
            continue
        args.append(a)
    cwd = os.getcwd()
    os.chdir(directory)
    try:
        tu = ci.Index.create().parse(file, args=args + ["-Wno-unknown-warning-option"])
    finally:
        os.chdir(cwd)
    walker = Walker()
    walker.visit(tu.cursor, [])
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    for key, value in walker.inserts.items():
        walker.renames.setdefault(key, (0, value))
    for key in walker.protocol:
        walker.self_named[key] = ""  # keeps its name
    return walker.renames, walker.self_named, walker.problems, errors[:3]


def init(root, names, renamed):
    global ROOT, SOURCE_RE, NEW_NAMES, RENAMED
    ROOT = root
    SOURCE_RE = re.compile("^" + re.escape(root) + "/(platform|framework|services|game|app|tests|bench|tools)/")
    NEW_NAMES = names
    RENAMED = renamed


def coverage(root, build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        files = {os.path.realpath(os.path.join(e["directory"], e["file"])) for e in json.load(f)}
    init(root, set(), {})
    missing, unused = [], []
    included = set()
    all_files = []
    for top in ("platform", "framework", "services", "game", "app", "tests", "bench", "tools"):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith((".cpp", ".h")):
                    all_files.append(os.path.join(dirpath, n))
    for path in all_files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', f.read(), re.M):
                included.add(name)  # from the root, or beside the including file:
                included.add(os.path.relpath(os.path.join(os.path.dirname(path), name), root))
    for path in all_files:
        rel = os.path.relpath(path, root)
        if path.endswith(".cpp") and os.path.realpath(path) not in files:
            missing.append(rel)
        elif path.endswith(".h") and rel not in included:
            unused.append(rel)
    for rel in unused:
        print(f"warning: no file includes {rel}: its methods are not renamed", file=sys.stderr)
    if missing:
        for rel in missing:
            print(f"error: {rel} is not in the compile database", file=sys.stderr)
        sys.exit("configure with every target (the dev preset builds the tests and benchmarks)")


def override_names(data, self_named):
    """Rewrites the new names of NAME_OVERRIDES and of self-named methods; True when one matched."""
    found = False
    for d in data.get("Diagnostics") or []:
        message = d["DiagnosticMessage"]
        m = re.match(r"invalid case style for (?:[a-z ]*)method '([^']+)'", message["Message"])
        if not m:
            continue
        path = os.path.realpath(message["FilePath"])
        name = NAME_OVERRIDES.get((os.path.relpath(path, ROOT), m.group(1)))
        name = self_named.get((path, message["FileOffset"]), name)
        if name is None:
            continue
        found = True
        if not name:
            message["Replacements"] = []  # a container's size() or data()
            continue
        for r in message.get("Replacements") or []:
            r["ReplacementText"] = name
    return found


def qualify(root, build, fixes_yaml, out_yaml, jobs):
    root = os.path.realpath(root)
    init(root, set(), {})
    with open(fixes_yaml) as f:
        data = yaml.load(f, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader))
    renamed = {}
    for d in data.get("Diagnostics") or []:
        message = d["DiagnosticMessage"]
        m = re.match(r"invalid case style for (?:[a-z ]*)method '([^']+)'", message["Message"])
        if m and message.get("Replacements"):
            renamed[m.group(1)] = message["Replacements"][0]["ReplacementText"]
    names = set(renamed.values())
    init(root, names, renamed)
    unfixable = set()
    for d in data.get("Diagnostics") or []:
        message = d["DiagnosticMessage"]
        if message["Message"].startswith("invalid case style") and not message.get("Replacements"):
            unfixable.add(f"{os.path.relpath(message['FilePath'], root)}: {message['Message']}")
    for u in sorted(unfixable):
        print(f"not renamed, a use is inside a macro's body (rename it by hand): {u}", file=sys.stderr)
    with open(os.path.join(build, "compile_commands.json")) as f:
        db = json.load(f)
    entries = []
    for e in db:
        file = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if ours(file):
            entries.append((e["directory"], file, e.get("arguments") or shlex.split(e["command"])))
    inserts, self_named, problems, errors = {}, {}, set(), set()
    with multiprocessing.Pool(int(jobs), initializer=init, initargs=(root, names, renamed)) as pool:
        for ins, named, probs, errs in pool.imap_unordered(parse_one, entries):
            inserts.update(ins)
            self_named.update(named)
            problems |= probs
            errors.update(errs)
    for e in sorted(errors):
        print("libclang:", e, file=sys.stderr)
    if override_names(data, self_named):
        with open(fixes_yaml, "w") as f:
            yaml.dump(data, f, Dumper=getattr(yaml, "CSafeDumper", yaml.SafeDumper))
    diagnostics = [{
        "DiagnosticName": "hidden-type",
        "DiagnosticMessage": {
            "Message": "type hidden by a renamed method",
            "FilePath": path,
            "FileOffset": offset,
            "Replacements": [{"FilePath": path, "Offset": offset, "Length": length, "ReplacementText": text}],
        },
        "Level": "Warning",
    } for (path, offset), (length, text) in sorted(inserts.items())]
    with open(out_yaml, "w") as f:
        yaml.dump({"MainSourceFile": "", "Diagnostics": diagnostics}, f,
                  Dumper=getattr(yaml, "CSafeDumper", yaml.SafeDumper))
    for p in sorted(problems):
        print(p, file=sys.stderr)
    for (path, _), name in sorted((k, v) for k, v in self_named.items() if v):
        print(f"{os.path.relpath(path, root)}: {name}(), as the class's own name is the constructor's", file=sys.stderr)
    print(f"{len(renamed)} method names renamed; {len(inserts)} uses of hidden types mended in "
          f"{len({p for p, _ in inserts})} files", file=sys.stderr)
    if any(p.startswith("error:") for p in problems):
        sys.exit(1)


def config(dumped):
    """The naming options of .clang-tidy as a -config value, with size and data left to the helper."""
    with open(dumped) as f:
        options = yaml.safe_load(f).get("CheckOptions") or []
    if isinstance(options, dict):
        options = [{"key": k, "value": v} for k, v in options.items()]
    kept = []
    for o in options:
        if not o["key"].startswith("readability-identifier-naming."):
            continue
        value = str(o["value"])
        if o["key"].endswith(".MethodIgnoredRegexp"):
            inner = value[1:-1] if value.startswith("(") and value.endswith(")") else value
            value = "(" + "|".join(n for n in inner.split("|") if n not in PROPERTY_OR_PROTOCOL) + ")"
        kept.append({"key": o["key"], "value": value})
    print(json.dumps({"Checks": "-*,readability-identifier-naming", "CheckOptions": kept}))


if __name__ == "__main__":
    if sys.argv[1] == "config":
        config(sys.argv[2])
    elif sys.argv[1] == "coverage":
        coverage(*sys.argv[2:4])
    else:
        qualify(*sys.argv[2:7])
PYTHON
}

main "$@"
