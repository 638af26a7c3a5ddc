"""Sounds: every recipe of assets/sounds/sounds.yaml rendered by sox and
encoded by oggenc into "<name>.ogg" at the top of the generated root.
sox runs in repeatable mode without dither and oggenc gets a serial number
made from the name, so the files do not change from one build to the next."""
import concurrent.futures
import os
import subprocess
import tempfile
import zlib

from kvart_common import SourceError, load_yaml, output_path

RATE = ["-r", "44100", "-c", "1", "-b", "16"]
WAVES = {"sine", "square", "triangle", "sawtooth", "trapezium", "pluck"}
NOISES = {"whitenoise", "pinknoise", "brownnoise"}
EFFECT_RANGE = (0.25, 0.4)


def _run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SourceError("%s failed: %s" % (command[0], result.stderr.strip()))


def _sox(args):
    _run(["sox", "-R", "-D", "-V1"] + args)


def _encode(name, wav, out_root):
    serial = str(zlib.crc32(name.encode("utf-8")) & 0x7FFFFFFF)
    _run(["oggenc", "-Q", "-q", "3", "-s", serial, "-o", output_path(out_root, name + ".ogg"), wav])


def _check_effect(name, recipe):
    if not isinstance(recipe, dict):
        raise SourceError("sound %s: expected a recipe mapping" % name)
    duration = recipe.get("duration")
    if not isinstance(duration, (int, float)) or not EFFECT_RANGE[0] <= duration <= EFFECT_RANGE[1]:
        raise SourceError("sound %s: an effect lasts %.2f to %.2f s" % ((name,) + EFFECT_RANGE))
    if recipe.get("wave") not in WAVES or ("noise" in recipe and recipe["noise"] not in NOISES):
        raise SourceError("sound %s: unknown wave or noise" % name)
    for key in ("from", "to"):
        if not isinstance(recipe.get(key), (int, float)) or not 20 <= recipe[key] <= 12000:
            raise SourceError("sound %s: %s must be a pitch between 20 and 12000 Hz" % (name, key))
    return float(duration)


def _effect(name, recipe, work, out_root):
    duration = _check_effect(name, recipe)
    sweep = "%g" % recipe["from"] if recipe["from"] == recipe["to"] else "%g:%g" % (recipe["from"], recipe["to"])
    voices = [recipe["wave"], sweep]
    if "noise" in recipe:
        voices = [recipe["noise"], recipe["wave"], "mix", sweep]
    fade = min(float(recipe.get("fade", 0.1)), duration)
    wav = os.path.join(work, "%08x.wav" % zlib.crc32(name.encode("utf-8")))
    _sox(["-n"] + RATE + [wav, "synth", "%g" % duration] + voices +
         ["fade", "q", "0.005", "%g" % duration, "%g" % fade, "gain", "%g" % recipe.get("gain", -10)])
    _encode(name, wav, out_root)


def _music(name, recipe, work, out_root):
    notes, beat = recipe.get("notes"), recipe.get("beat")
    if not isinstance(notes, list) or not notes or not isinstance(beat, (int, float)) or not 0.1 <= beat <= 2:
        raise SourceError("music %s: needs notes and a beat of 0.1 to 2 s" % name)
    if recipe.get("wave") not in WAVES:
        raise SourceError("music %s: unknown wave" % name)
    parts = []
    for i, note in enumerate(notes):
        part = os.path.join(work, "%08x-%03d.wav" % (zlib.crc32(name.encode("utf-8")), i))
        _sox(["-n"] + RATE + [part, "synth", "%g" % beat, recipe["wave"], str(note),
                              "fade", "q", "0.005", "%g" % beat, "%g" % (beat / 2), "gain", "-12"])
        parts.append(part)
    wav = os.path.join(work, "%08x.wav" % zlib.crc32(name.encode("utf-8")))
    _sox(parts + [wav])
    _encode(name, wav, out_root)


def load_table(source_root):
    table = load_yaml(os.path.join(source_root, "assets", "sounds", "sounds.yaml"))
    effects, music = table.get("effects") or {}, table.get("music") or {}
    if not effects or not music or set(effects) & set(music):
        raise SourceError("assets/sounds/sounds.yaml: needs effects and music, each name once")
    return effects, music


def generate(source_root, out_root):
    effects, music = load_table(source_root)
    with tempfile.TemporaryDirectory(prefix="kvart-sounds-") as work:
        jobs = [(_effect, n, r) for n, r in sorted(effects.items())] + [(_music, n, r) for n, r in sorted(music.items())]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            futures = [pool.submit(make, name, recipe, work, out_root) for make, name, recipe in jobs]
            for future in futures:
                future.result()
    return len(effects) + len(music)
