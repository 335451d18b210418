#!/usr/bin/python3
"""Writes the demo content (demo/) and the demo tour (demo/tour/) that the stand-in serves and the run command
plays. Everything comes from fixed seeds and from ids derived from names, so a second run writes the same
files. Needs python3-opencv and python3-numpy (scripts/install-deps.sh).

Usage: scripts/make-demo.py [demo folder]   (default: demo/ beside this script's folder)

The two recordings are spoken and encoded by the project's own tool guide_make_recording, which the
default build makes (build/default/tools/make-recording/; GUIDE_MAKE_RECORDING names another one).
"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import uuid
from pathlib import Path

import cv2
import numpy as np

NAMESPACE = uuid.UUID("6f1c3a52-64d2-4c58-9d0e-5b8f3c1e2a47")
CREATION_TIME = 760000000.0
CURATOR_ID = "df28fa9151370196ae9c7eabe5e3e6ff"
SIGHT_SIZE = (480, 360)  # width, height of a trained picture
FOCUS_CENTER = [240.0, 180.0]
FOCUS_RADIUS = 150.0
AVATAR_SIZE = (240, 180)
FRAME_SIZE = (720, 1280)
FRAMES_PER_SECOND = 10
SPOT_BEACON_MAJOR = 18247
QR_TEXT = "CITY-MUSEUM-LANTERN"

# The museum's entrance; the gallery lies to the north-east of it, the antiquities to the south-west.
ENTRANCE = (48.137430, 11.575490)


def ident(*parts):
    return str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper()


def offset(origin, north_m, east_m):
    lat, lon = origin
    return (round(lat + north_m / 111320.0, 6), round(lon + east_m / (111320.0 * math.cos(math.radians(lat))), 6))


def coords(place, radius):
    return f"lat:{place[0]:.6f},lon:{place[1]:.6f},rad:{radius:.6f}"


GALLERY = offset(ENTRANCE, 12, 10)
ANTIQUITIES = offset(ENTRANCE, -12, -10)

GROUPS = {
    "museum": {
        "description": "City Museum guide",
        "comment": "The public guide through the City Museum",
        "tags": {"Accessibility": "public"},
    },
    "friends": {
        "description": "Friends of the City Museum",
        "comment": "Texts of the museum's friends; their terms ask for a confirmation",
        "tags": {
            "Accessibility": "public",
            "LicenseId": "friends-terms-1",
            "LicenseConfirmRequired": "true",
            "LicenseUrl": "https://example.org/city-museum/friends/terms",
            "LicenseUrl_de": "https://example.org/city-museum/freunde/bedingungen",
            "ProjectUrl": "https://example.org/city-museum/friends",
        },
    },
}

# name, class, English and German titles, English and German texts, room (or None for the museum), how it is
# activated, group, extras (follow_up: per language the title and text spoken after the object's own text)
OBJECTS = [
    dict(name="museum", cls="museum", en="City Museum", de="Stadtmuseum",
         text_en="Welcome to the City Museum. The house shows paintings, sculptures and floors from two thousand "
                 "years of the town. The gallery is on your right, the antiquities on your left.",
         text_de="Willkommen im Stadtmuseum. Das Haus zeigt Gemälde, Skulpturen und Böden aus zweitausend Jahren "
                 "Stadtgeschichte. Die Galerie liegt rechts, die Antiken links.",
         activation="sight", seed=1, place=ENTRANCE,
         links=[("homepage", "https://example.org/city-museum")]),
    dict(name="harbour", cls="painting", en="Harbour at Dusk", de="Hafen in der Dämmerung",
         text_en="The painter watched the boats come home at dusk. Look at the warm light on the water.",
         text_de="Der Maler sah die Boote in der Dämmerung heimkehren. Achten Sie auf das warme Licht auf dem Wasser.",
         activation="sight", seed=11, room="gallery", palette="dusk",
         recording=("en", "Curator's note", "When this picture came to the museum, the water was almost black "
                                           "with old varnish. The cleaning brought the evening light back.")),
    dict(name="orchard", cls="painting", en="Orchard in Spring", de="Obstgarten im Frühling",
         text_en="White blossom over green grass: the painter set up the easel in the same orchard every April.",
         text_de="Weiße Blüten über grünem Gras: Der Maler stellte die Staffelei jeden April im selben Garten auf.",
         activation="sight", seed=12, room="gallery", palette="spring", next="portrait",
         follow_up={"en": ("The orchard today", "The orchard still blooms behind the south gate, and the painter's "
                                                "bench stands under its oldest tree."),
                    "de": ("Der Obstgarten heute", "Der Obstgarten blüht noch heute hinter dem Südtor, und die Bank "
                                                   "des Malers steht unter seinem ältesten Baum.")}),
    dict(name="portrait", cls="painting", en="Portrait of a Merchant", de="Bildnis eines Kaufmanns",
         text_en="The merchant holds a letter from abroad. His ships made the town rich.",
         text_de="Der Kaufmann hält einen Brief aus der Fremde. Seine Schiffe machten die Stadt reich.",
         activation="sight", seed=13, room="gallery", palette="umber",
         links=[("wikipedia", "https://en.wikipedia.org/wiki/Portrait_painting")]),
    dict(name="storm", cls="painting", en="Storm over the Lake", de="Sturm über dem See",
         text_en="Dark clouds roll over the lake; a single sail still heads for the shore.",
         text_de="Dunkle Wolken ziehen über den See; ein einzelnes Segel hält noch auf das Ufer zu.",
         activation="sight", seed=14, room="gallery", palette="storm"),
    dict(name="mill", cls="photo", en="The Old Mill", de="Die alte Mühle",
         text_en="One of the first photographs of the town: the mill by the river, a year before it burned down.",
         text_de="Eine der ersten Fotografien der Stadt: die Mühle am Fluss, ein Jahr bevor sie abbrannte.",
         activation="sight", seed=15, room="gallery", palette="sepia"),
    dict(name="lantern", cls="artefact", en="Night Watchman's Lantern", de="Laterne des Nachtwächters",
         text_en="Scan the code beside the lantern. The night watchman carried it through the streets until 1890.",
         text_de="Scannen Sie den Code neben der Laterne. Der Nachtwächter trug sie bis 1890 durch die Gassen.",
         activation="code", seed=16, room="gallery", palette="umber"),
    dict(name="mosaic", cls="relief", en="Roman Mosaic Floor", de="Römischer Mosaikboden",
         text_en="Thousands of small stones form this floor. It once lay in the dining room of a Roman villa.",
         text_de="Tausende kleiner Steine bilden diesen Boden. Er lag einst im Speisesaal einer römischen Villa.",
         activation="sight", seed=21, room="antiquities", palette="terracotta"),
    dict(name="horse", cls="sculpture", en="Bronze Horse", de="Bronzepferd",
         text_en="This horse was cast in bronze about three hundred years ago. Its raised leg shows movement.",
         text_de="Dieses Pferd wurde vor etwa dreihundert Jahren in Bronze gegossen. Das erhobene Bein zeigt Bewegung.",
         activation="sight", seed=22, room="antiquities", palette="bronze",
         recording=("de", "Anmerkung der Kuratorin", "Das Pferd stand lange auf dem Marktplatz. Die hellen "
                                                     "Stellen am Huf stammen von vielen Händen, die es berührten.")),
    dict(name="amphora", cls="artefact", en="Wine Amphora", de="Weinamphore",
         text_en="Merchants shipped wine across the sea in jars like this one; the stamp names the potter.",
         text_de="Händler verschifften Wein in solchen Krügen über das Meer; der Stempel nennt den Töpfer.",
         activation="sight", seed=23, room="antiquities", palette="clay", group="friends"),
    dict(name="coins", cls="artefact", en="Coin Cabinet", de="Münzkabinett",
         text_en="Step up to the cabinet: coins from the Roman mint to the town's own silver pennies.",
         text_de="Treten Sie an das Kabinett: Münzen von der römischen Prägestätte bis zu den Silberpfennigen der Stadt.",
         activation="beacon", beacon_minor=7, seed=24, room="antiquities", palette="bronze", group="friends"),
    dict(name="courtyard", cls="building", en="Courtyard Fountain", de="Brunnen im Innenhof",
         text_en="You are standing in the courtyard. The fountain was fed by the old town's first water pipe.",
         text_de="Sie stehen im Innenhof. Der Brunnen wurde von der ersten Wasserleitung der Altstadt gespeist.",
         activation="location", seed=25, place=offset(ENTRANCE, 0, 30), radius=12.0, palette="spring"),
    dict(name="vault", cls="artefact", en="The Treasure Vault", de="Die Schatzkammer",
         text_en="Only those who come down to the vault may see the town's silver. Welcome below ground.",
         text_de="Nur wer in die Schatzkammer hinabsteigt, darf das Silber der Stadt sehen. Willkommen unter der Erde.",
         activation="location", locked=True, seed=26, place=offset(ANTIQUITIES, -15, -5), radius=8.0,
         palette="storm"),
]

PALETTES = {
    None: ((200, 190, 170), (90, 80, 70)),
    "dusk": ((40, 90, 200), (120, 40, 30)),
    "spring": ((230, 230, 240), (60, 140, 60)),
    "umber": ((60, 90, 130), (20, 30, 50)),
    "storm": ((120, 110, 100), (60, 60, 40)),
    "sepia": ((150, 180, 200), (40, 60, 80)),
    "terracotta": ((80, 120, 190), (40, 60, 120)),
    "clay": ((170, 200, 225), (60, 100, 160)),
    "bronze": ((60, 120, 150), (20, 50, 70)),
}


def room_place(room, index):
    origin = GALLERY if room == "gallery" else ANTIQUITIES
    return offset(origin, 3 * (index % 3), 4 * (index // 3))


def mix(a, b, share):
    return a * (1.0 - share) + b * share


def landscape(rng, sky, ground):
    """Sky over a horizon, hills fading into the distance, trees, houses and sails."""
    width, height = SIGHT_SIZE
    horizon = int(height * rng.uniform(0.4, 0.55))
    image = np.zeros((height, width, 3), np.float32)
    image[:horizon] = mix(sky, np.full(3, 245.0), np.linspace(0.0, 0.5, horizon)[:, None, None])
    image[horizon:] = mix(ground, ground * 0.45, np.linspace(0.0, 1.0, height - horizon)[:, None, None])
    sun = (int(rng.integers(40, width - 40)), int(rng.integers(25, max(30, horizon - 40))))
    cv2.circle(image, sun, int(rng.integers(14, 30)), tuple(float(v) for v in mix(sky, np.full(3, 255.0), 0.8)),
               cv2.FILLED, cv2.LINE_AA)
    xs = np.arange(width + 1, dtype=np.float32)
    for layer in range(3):
        ridge = horizon - 30 + 22 * layer + sum(
            rng.uniform(6, 22) * np.sin(2 * np.pi * rng.uniform(0.5, 3.5) * xs / width + rng.uniform(0, 2 * np.pi))
            for _ in range(3))
        outline = np.concatenate([np.stack([xs, ridge], 1), [[width, height], [0, height]]]).astype(np.int32)
        colour = mix(mix(sky, ground, 0.45 + 0.22 * layer), rng.uniform(0, 255, 3), 0.15)
        cv2.fillPoly(image, [outline], tuple(float(v) for v in colour), cv2.LINE_AA)
    for _ in range(int(rng.integers(3, 6))):
        x, y = int(rng.integers(20, width - 60)), int(rng.integers(horizon, height - 40))
        w, h = int(rng.integers(25, 50)), int(rng.integers(20, 40))
        wall = tuple(float(v) for v in rng.uniform(150, 235, 3))
        cv2.rectangle(image, (x, y - h), (x + w, y), wall, cv2.FILLED)
        roof = np.array([(x - 5, y - h), (x + w + 5, y - h), (x + w // 2, y - h - int(rng.integers(12, 28)))])
        cv2.fillPoly(image, [roof], (40.0, 50.0, float(rng.integers(110, 170))), cv2.LINE_AA)
        for wx in range(x + 5, x + w - 8, 12):
            cv2.rectangle(image, (wx, y - h + 6), (wx + 6, y - h + 14), (60.0, 50.0, 40.0), cv2.FILLED)
    for _ in range(int(rng.integers(6, 12))):
        x, y = int(rng.integers(0, width)), int(rng.integers(horizon - 10, height))
        cv2.line(image, (x, y), (x, y - int(rng.integers(15, 35))), (30.0, 45.0, 70.0), 4)
        leaves = mix(ground, rng.uniform(0, 255, 3), 0.3) * rng.uniform(0.6, 1.1)
        for _ in range(4):
            centre = (x + int(rng.integers(-12, 12)), y - int(rng.integers(25, 50)))
            cv2.circle(image, centre, int(rng.integers(8, 18)), tuple(float(v) for v in leaves), cv2.FILLED,
                       cv2.LINE_AA)
    for _ in range(int(rng.integers(2, 5))):
        x, y = int(rng.integers(30, width - 30)), int(rng.integers(horizon + 10, height - 10))
        size = int(rng.integers(10, 24))
        cv2.fillPoly(image, [np.array([(x, y), (x, y - 2 * size), (x + size, y - 4)])], (235.0, 240.0, 245.0),
                     cv2.LINE_AA)
        cv2.fillPoly(image, [np.array([(x - size, y), (x + size + 6, y), (x + size, y + 6), (x - size + 6, y + 6)])],
                     (30.0, 40.0, 60.0), cv2.LINE_AA)
    return image


def brush_strokes(rng, image, count):
    """Short strokes in the colours beneath them, slightly off: the texture of paint on canvas."""
    height, width = image.shape[:2]
    base = image.copy()
    for _ in range(count):
        x, y = int(rng.integers(0, width)), int(rng.integers(0, height))
        colour = np.clip(base[y, x] + rng.normal(0, 22, 3), 0, 255)
        angle = rng.normal(0.0, 0.35) if y < height / 2 else rng.uniform(0, np.pi)
        length = rng.uniform(4, 12)
        end = (int(x + length * np.cos(angle)), int(y + length * np.sin(angle)))
        cv2.line(image, (x, y), end, tuple(float(v) for v in colour), int(rng.integers(2, 4)), cv2.LINE_AA)
    return image


def painting(seed, palette):
    """A picture with the layers of a painting: a landscape, then brush strokes and canvas grain all over it, so
    that the recogniser finds corners everywhere. The photograph is toned sepia, the mosaic laid in stones."""
    rng = np.random.default_rng(seed)
    sky, ground = (np.array(c, dtype=np.float32) for c in PALETTES[palette])
    image = brush_strokes(rng, landscape(rng, sky, ground), 5000)
    image = np.clip(image + rng.normal(0.0, 6.0, image.shape), 0, 255).astype(np.uint8)
    if palette == "sepia":
        grey = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY).astype(np.float32)[:, :, None] / 255.0
        image = np.clip(grey * np.array([150.0, 200.0, 240.0]) + rng.normal(0, 8, image.shape), 0, 255)
        image = image.astype(np.uint8)
    elif palette == "terracotta":
        image = stones(rng, image)
    return image


def stones(rng, image):
    height, width = image.shape[:2]
    size = 8
    small = cv2.resize(image, (width // size, height // size), interpolation=cv2.INTER_AREA).astype(np.float32)
    small = np.clip(small + rng.normal(0, 14, small.shape), 0, 255)
    laid = np.full_like(image, 70)
    for row in range(small.shape[0]):
        for column in range(small.shape[1]):
            x, y = column * size + int(rng.integers(0, 2)), row * size + int(rng.integers(0, 2))
            laid[y:y + size - 1, x:x + size - 1] = small[row, column]
    return laid


def code_card(text):
    """The printed card beside the lantern: the QR code on white with a quiet zone."""
    code = cv2.QRCodeEncoder.create().encode(text)
    code = cv2.resize(code, (code.shape[1] * 10, code.shape[0] * 10), interpolation=cv2.INTER_NEAREST)
    card = cv2.copyMakeBorder(code, 40, 40, 40, 40, cv2.BORDER_CONSTANT, value=255)
    return cv2.cvtColor(card, cv2.COLOR_GRAY2BGR)


def recorder_tool():
    return os.environ.get("GUIDE_MAKE_RECORDING") or str(
        Path(__file__).resolve().parent.parent / "build/default/tools/make-recording/guide_make_recording")


def record(language, text, path):
    recorder = recorder_tool()
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as spoken:
        spoken.write(text)
        spoken.flush()
        subprocess.run([recorder, language, spoken.name, str(path)], check=True, stderr=subprocess.DEVNULL)


def write_jpeg(path, image, quality=85):
    path.parent.mkdir(parents=True, exist_ok=True)
    cv2.imwrite(str(path), image, [cv2.IMWRITE_JPEG_QUALITY, quality, cv2.IMWRITE_JPEG_OPTIMIZE, 1])


def write_json(path, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(value, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


def media_entry(media_id, tags, **files):
    entry = {"mediaId": media_id}
    entry.update(files)
    entry.update({"creationTime": CREATION_TIME, "rank": None, "tags": dict(tags, CreatorId=CURATOR_ID)})
    return entry


def activator_entry(activator_id, tags, acquisition=None):
    entry = {"activatorId": activator_id, "creationTime": CREATION_TIME, "rank": None,
             "tags": dict(tags, CreatorId=CURATOR_ID)}
    if acquisition is not None:
        entry["acquisitionData"] = acquisition
    return entry


def acquisition(place):
    return {
        "deviceLocation": {"latitude": place[0], "longitude": place[1], "altitude": 520.0,
                           "horizontalAccuracy": 5.0, "verticalAccuracy": 3.0},
        "opticalAxis": {"x": 0.0, "y": 1.0, "z": 0.0},
        "headingAccuracy": 10.0,
        "objectFovSize": 0.4,
        "rotationAngle": 0.0,
        "distanceToObject": {"value": 3.0, "min": 2.5, "max": 3.5},
        "focusCenter": FOCUS_CENTER,
        "focusRadius": FOCUS_RADIUS,
    }


def build_object(piece, place, data, pictures):
    name = piece["name"]
    object_id = ident("object", name)
    group_id = ident("group", piece.get("group", "museum"))
    avatar_file = ident("file", name, "avatar")
    avatar_media = ident("media", name, "avatar")
    tags = {
        "ObjectClass": piece["cls"],
        "Description": piece["en"],
        "Description_en": piece["en"],
        "Description_de": piece["de"],
        "UserGroupId": group_id,
        "CreatorId": CURATOR_ID,
        "PublicId": name,
        "AvatarMediaId": avatar_media,
        "ObjectCoords": coords(place, piece.get("radius", 15.0)),
    }
    if name != "museum":
        tags["ParentObjectId"] = ident("object", "museum")
    if piece.get("locked"):
        tags["NeedUnlock"] = "true"

    picture = painting(piece["seed"], piece.get("palette"))
    pictures[name] = picture
    write_jpeg(data / f"{avatar_file}.avatarImage.jpg", cv2.resize(picture, AVATAR_SIZE, interpolation=cv2.INTER_AREA))

    activators = {}
    activation = piece["activation"]
    if activation == "sight":
        activator_id = ident("activator", name, "sight")
        activators[activator_id] = activator_entry(activator_id, {"ActivatorType": "sight"}, acquisition(place))
        write_jpeg(data / f"{activator_id}.sight.jpg", picture, quality=90)
    elif activation == "code":
        activator_id = ident("activator", name, "code")
        activators[activator_id] = activator_entry(activator_id, {"ActivatorType": "code", "ForeignCode": QR_TEXT})
    elif activation == "beacon":
        activator_id = ident("activator", name, "beacon")
        activators[activator_id] = activator_entry(
            activator_id, {"ActivatorType": "location", "BeaconId": str(piece["beacon_minor"])})
    else:
        activator_id = ident("activator", name, "location")
        activator_tags = {"ActivatorType": "location", "ObjectCoords": coords(place, piece["radius"])}
        if piece.get("locked"):
            activator_tags["UnlockObject"] = "true"
        activators[activator_id] = activator_entry(activator_id, activator_tags)

    media = {avatar_media: media_entry(avatar_media, {"MediaType": "avatar"}, fileId=avatar_file)}
    for language in ("en", "de"):
        media_id = ident("media", name, "speak", language)
        text_file = ident("text", name, language)
        (data / f"{text_file}.txt").write_text(piece[f"text_{language}"] + "\n", encoding="utf-8")
        media[media_id] = media_entry(media_id, {"MediaType": "speak", "Language": language,
                                                 "Description": piece[language]}, textFileId=text_file)
        if "follow_up" in piece:
            title, text = piece["follow_up"][language]
            follow_up_id = ident("media", name, "follow-up", language)
            follow_up_file = ident("text", name, "follow-up", language)
            (data / f"{follow_up_file}.txt").write_text(text + "\n", encoding="utf-8")
            media[follow_up_id] = media_entry(follow_up_id, {"MediaType": "speak", "Language": language,
                                                             "Description": title, "ParentSoundtrack": media_id},
                                              textFileId=follow_up_file)
    if "recording" in piece:
        language, title, text = piece["recording"]
        media_id = ident("media", name, "recording")
        recording_file = ident("file", name, "recording")
        record(language, text, data / f"{recording_file}.m4a")
        media[media_id] = media_entry(media_id, {"MediaType": "speak", "Language": language, "Description": title},
                                      fileId=recording_file)
    for link_type, url in piece.get("links", []):
        media_id = ident("media", name, "link", link_type)
        media[media_id] = media_entry(media_id, {"MediaType": "webLink", "LinkType": link_type, "LinkUrl": url})
    if "next" in piece:
        media_id = ident("media", name, "next")
        media[media_id] = media_entry(media_id, {"MediaType": "relatedObj", "RelationType": "prefNext",
                                                 "RelatedObjectId": ident("object", piece["next"])})

    write_json(data.parent / "objects" / f"{object_id}.json", {
        "revision": 1,
        "object": {"objectId": object_id, "creationTime": CREATION_TIME, "rank": None, "tags": tags,
                   "activators": activators, "mediaEntries": media, "avatarImageId": avatar_file},
    })


def build_group(name, group, folder):
    group_id = ident("group", name)
    tags = {"Description": group["description"], "Comment": group["comment"]}
    tags.update(group["tags"])
    write_json(folder / f"{group_id}.json", {
        "groupId": group_id,
        "creationTime": CREATION_TIME,
        "rank": None,
        "description": group["description"],
        "comment": group["comment"],
        "publicAccess": True,
        "revision": 1,
        "tags": tags,
        "contentFlagList": [{"id": "forChildren", "description": "For children", "defaultFilter": "irrelevant",
                             "isInternal": False, "isCommercial": False}],
        "contentPresetList": {},
    })


def build_users(folder):
    museum = ident("group", "museum")
    friends = ident("group", "friends")
    users = {
        "cde48bd0bea0bbc6bc6bb02a461d946e": ("084e0343a0486ff05530df6c705c8bb4", "guest@example.org", "Demo guest",
                                             "", {}, []),
        "df28fa9151370196ae9c7eabe5e3e6ff": ("fe01ce2a7fbac8fafaed7c982a04e229", "visitor@example.org",
                                             "Demo visitor", "member", {museum: "member"},
                                             [ident("object", "harbour")]),
        "fef29eef26c1dcfc91782b34023fa644": ("8a08422b4ca8a0ab0f443628d627c96b", "curator@example.org",
                                             "Demo curator", "member;cooperative",
                                             {museum: "member;cooperative;create;edit", friends: "member"}, []),
    }
    for user_id, (password_hash, email, nickname, rights, groups, favourites) in users.items():
        write_json(folder / f"{user_id}.json", {"passwordHash": password_hash, "email": email, "nickname": nickname,
                                                "revision": 1, "rights": rights, "groupMap": groups,
                                                "favouriteObjectIds": favourites})


# The tour: a visitor walks into the gallery, past the harbour and the orchard, reads the lantern's code and
# crosses to the mosaic in the antiquities; each stop is a short pan past the piece on a plain wall.
TOUR_STOPS = ["harbour", "orchard", "lantern", "mosaic"]
FRAMES_PER_STOP = 18


def wall(rng, shade):
    width, height = FRAME_SIZE
    ramp = np.linspace(1.0, 0.75, height, dtype=np.float32)[:, None, None]
    image = np.broadcast_to(np.array(shade, np.float32) * ramp, (height, width, 3)).copy()
    image[int(height * 0.82):] *= 0.55  # the floor
    image += rng.normal(0.0, 2.0, image.shape)
    return np.clip(image, 0, 255).astype(np.uint8)


def paste(frame, picture, centre, scale, tilt):
    """Hangs a picture in the frame: scaled, centred, seen a little from the side (`tilt` narrows one edge)."""
    height, width = picture.shape[:2]
    half_w, half_h = width * scale / 2, height * scale / 2
    near, far = 1.0 + tilt, 1.0 - tilt
    corners = np.float32([[0, 0], [width, 0], [width, height], [0, height]])
    placed = np.float32([[centre[0] - half_w, centre[1] - half_h * near],
                         [centre[0] + half_w, centre[1] - half_h * far],
                         [centre[0] + half_w, centre[1] + half_h * far],
                         [centre[0] - half_w, centre[1] + half_h * near]])
    framed = cv2.copyMakeBorder(picture, 12, 12, 12, 12, cv2.BORDER_CONSTANT, value=(30, 45, 70))
    border = np.float32([[-12, -12], [width + 12, -12], [width + 12, height + 12], [-12, height + 12]])
    homography = cv2.getPerspectiveTransform(corners, placed)
    framed_corners = cv2.perspectiveTransform(border[None], homography)[0]
    matrix = cv2.getPerspectiveTransform(np.float32([[0, 0], [width + 24, 0], [width + 24, height + 24],
                                                     [0, height + 24]]), framed_corners)
    cv2.warpPerspective(framed, matrix, FRAME_SIZE, frame, cv2.INTER_LINEAR, cv2.BORDER_TRANSPARENT)


def build_tour(folder, pictures, places):
    frames = folder / "frames"
    if frames.exists():
        shutil.rmtree(frames)
    rng = np.random.default_rng(2024)
    card = code_card(QR_TEXT)
    width, height = FRAME_SIZE
    for stop_index, name in enumerate(TOUR_STOPS):
        shade = (185, 200, 210) if name != "mosaic" else (150, 170, 195)
        shown = card if name == "lantern" else pictures[name]
        start = stop_index * FRAMES_PER_STOP
        for step in range(FRAMES_PER_STOP):
            progress = step / (FRAMES_PER_STOP - 1)
            frame = wall(rng, shade)
            centre = (width * (0.9 - 0.8 * progress), height * 0.45)
            scale = (1.1 if name != "lantern" else 0.8) * (0.95 + 0.1 * math.sin(math.pi * progress))
            paste(frame, shown, centre, scale, tilt=0.12 * (progress - 0.5))
            write_jpeg(frames / f"{start + step:04d}.jpg", frame, quality=80)
    build_walk(folder, places)


def build_walk(folder, places):
    lines = []
    for stop_index, name in enumerate(TOUR_STOPS):
        start = stop_index * FRAMES_PER_STOP
        # Where the visitor stands at this stop, facing the piece, for the length of the pan.
        place = offset(places[name], -2.0, 0.0)
        heading = (90.0 * stop_index) % 360.0
        for second in range(FRAMES_PER_STOP // FRAMES_PER_SECOND + 1):
            t = round(start / FRAMES_PER_SECOND + second, 1)
            lines.append({"t": t, "location": {"latitude": place[0], "longitude": place[1], "altitude": 520.0,
                                               "horizontalAccuracy": 5.0, "verticalAccuracy": 3.0}})
            lines.append({"t": t, "heading": {"trueHeading": heading, "headingAccuracy": 10.0}})
    # On the way out the visitor passes the coin cabinet's spot beacon, then the courtyard.
    end = len(TOUR_STOPS) * FRAMES_PER_STOP / FRAMES_PER_SECOND
    coins = next(piece for piece in OBJECTS if piece["name"] == "coins")
    for step, (rssi, proximity, accuracy) in enumerate([(-80, 3, 6.0), (-62, 2, 1.5), (-48, 1, 0.3), (-75, 3, 5.0)]):
        lines.append({"t": end + step, "beacons": [{"major": SPOT_BEACON_MAJOR, "minor": coins["beacon_minor"],
                                                     "rssi": rssi, "proximity": proximity, "accuracy": accuracy}]})
    courtyard = places["courtyard"]
    lines.append({"t": end + 4, "location": {"latitude": courtyard[0], "longitude": courtyard[1], "altitude": 520.0,
                                             "horizontalAccuracy": 5.0, "verticalAccuracy": 3.0}})
    # The walk ends back in the entrance hall, where every piece of the tour is within the camera's reach: the
    # frames loop while the sensor script does not, so the scan screen keeps finding the pictures afterwards.
    lines.append({"t": end + 8, "location": {"latitude": ENTRANCE[0], "longitude": ENTRANCE[1], "altitude": 520.0,
                                             "horizontalAccuracy": 5.0, "verticalAccuracy": 3.0}})
    lines.sort(key=lambda line: line["t"])
    (folder / "sensors.jsonl").write_text("".join(json.dumps(line) + "\n" for line in lines), encoding="utf-8")


def main():
    demo = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "demo"
    # Checked before anything is removed, so that a missing tool never leaves the demo half written.
    if not os.access(recorder_tool(), os.X_OK):
        sys.exit(f"{recorder_tool()} is missing: build it first (cmake --build --preset default "
                 "--target guide_make_recording)")
    for folder in ("objects", "groups", "users", "data", "codes"):
        if (demo / folder).exists():
            shutil.rmtree(demo / folder)
    write_json(demo / "content.json", {
        "version": "1.0",
        "tags": {"LicenseVersion": "1.0", "RootObjectId": ident("object", "museum"),
                 "PublicCodeServers": "http://localhost/p", "PublicSbCodeServers": "http://localhost/sandbox/p"},
    })
    for name, group in GROUPS.items():
        build_group(name, group, demo / "groups")
    build_users(demo / "users")

    pictures, places, counts = {}, {}, {}
    for piece in OBJECTS:
        room = piece.get("room")
        if room:
            counts[room] = counts.get(room, 0) + 1
        place = piece.get("place") or room_place(room, counts[room] - 1)
        places[piece["name"]] = place
        build_object(piece, place, demo / "data", pictures)

    (demo / "codes").mkdir()
    cv2.imwrite(str(demo / "codes" / "lantern.png"), code_card(QR_TEXT))
    build_tour(demo / "tour", pictures, places)


if __name__ == "__main__":
    main()
