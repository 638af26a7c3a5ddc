"""Display definitions of the game library ("Kestrevale.bundle/"): the token
settings "TokensUI-kv", one entry per token type that the rules engine
lists (read from kvboard's JSON), from assets/art/tokens.yaml."""
import json
import os
import subprocess
from xml.sax.saxutils import quoteattr

from kvart_common import SourceError, load_yaml, write_text

BUNDLE = "Kestrevale.bundle"
SETTINGS = {"drop_offset", "scale", "z_pos", "can_be_rotated"}


def rules_tables(kvboard):
    if not kvboard:
        raise SourceError("the definitions need the kvboard program (--kvboard)")
    result = subprocess.run([kvboard], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SourceError("kvboard failed: " + result.stderr.strip())
    return json.loads(result.stdout)


def _settings(where, entry):
    if not isinstance(entry, dict) or set(entry) - SETTINGS:
        raise SourceError("assets/art/tokens.yaml: %s has settings other than %s" % (where, ", ".join(sorted(SETTINGS))))
    return entry


def _token_entry(name, settings):
    attrs = ["token_type=%s" % quoteattr(name), 'shadow_texture_name=""',
             'z_pos="%d"' % int(settings["z_pos"]), 'scale="%g"' % float(settings["scale"])]
    if "can_be_rotated" in settings:
        attrs.append('can_be_rotated="%s"' % ("true" if settings["can_be_rotated"] else "false"))
    x, y = settings["drop_offset"]
    return '    <token_ui_config %s><drop_offset x="%g" y="%g"/></token_ui_config>' % (" ".join(attrs), x, y)


def tokens_ui(source_root, token_types):
    table = load_yaml(os.path.join(source_root, "assets", "art", "tokens.yaml"))
    kinds = {k: _settings(k, v) for k, v in (table.get("kinds") or {}).items()}
    types = {k: _settings(k, v) for k, v in (table.get("types") or {}).items()}
    if set(kinds) != {"race", "special"}:
        raise SourceError("assets/art/tokens.yaml: kinds must be race and special")
    known = {t["name"] for t in token_types}
    if set(types) - known:
        raise SourceError("assets/art/tokens.yaml: unknown token types " + ", ".join(sorted(set(types) - known)))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<package name="pb">', '  <message class="TokenUIConfigs">']
    for token in token_types:
        settings = dict(kinds["race" if token["race"] else "special"])
        settings.update(types.get(token["name"], {}))
        lines.append(_token_entry(token["name"], settings))
    lines += ["  </message>", "</package>"]
    return "\n".join(lines) + "\n"


def generate(source_root, out_root, kvboard=None):
    tables = rules_tables(kvboard)
    write_text(out_root, BUNDLE + "/TokensUI-kv.protoxml", tokens_ui(source_root, tables["tokenTypes"]))
    return 1
