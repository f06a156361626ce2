#!/usr/bin/env bash
# The demo: installs what is missing, builds, writes phantom studies, starts Orthanc and the
# gateway (cloud and Local Node) on loopback inside a private network namespace, signs a demo
# user up and starts VELKWorkstation against it. Every server is stopped by its PID when the
# window closes or the script is interrupted.
#
#   scripts/run.sh                            the workstation on your display
#   scripts/run.sh --headless --screenshot F  the same under a private Xvfb: signs in, opens the
#                                             cached CBCT, writes a PNG of the screen to F, stops
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}

usage() {
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
}

headless=0
screenshot=
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) headless=1 ;;
    --screenshot)
      [ $# -ge 2 ] || { echo "run.sh: --screenshot needs a file name" >&2; exit 2; }
      screenshot=$2
      shift
      ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
if [ "$headless" -eq 1 ] && [ -z "$screenshot" ]; then
  echo "run.sh: --headless needs --screenshot FILE" >&2
  exit 2
fi
if [ -n "$screenshot" ] && [ "$headless" -eq 0 ]; then
  echo "run.sh: --screenshot is for --headless runs" >&2
  exit 2
fi
[ -z "$screenshot" ] || screenshot=$(realpath -m "$screenshot")

# --- outside the namespace: packages, build, then into a private network -------------------
if [ -z "${VELK_DEMO_IN_NAMESPACE:-}" ]; then
  if [ "$headless" -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY is not set); use --headless --screenshot FILE" >&2
    exit 1
  fi
  "$root/scripts/install-deps.sh"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build" --parallel --target VELKWorkstation velk-gateway velk-phantom

  # Orthanc listens on every interface: it only ever runs where loopback is all there is.
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    namespace=(unshare --net)
  elif unshare --map-root-user --net true 2>/dev/null; then
    namespace=(unshare --map-root-user --net)
  else
    echo "run.sh: cannot create a private network namespace (neither as root nor with" \
      "'unshare -rn'); not starting Orthanc where the network could reach it" >&2
    exit 1
  fi
  # The X server is reached through its socket file; a TCP display is outside the namespace.
  case "${DISPLAY:-}" in
    "" | :* | unix:*) ;;
    *)
      if [ "$headless" -eq 0 ]; then
        echo "run.sh: DISPLAY=$DISPLAY is a network display, which the private network" \
          "cannot reach; use a local display or --headless" >&2
        exit 1
      fi
      ;;
  esac
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
  export VELK_DEMO_IN_NAMESPACE=1
  args=()
  [ "$headless" -eq 0 ] || args=(--headless --screenshot "$screenshot")
  exec "${namespace[@]}" -- "$0" "${args[@]}"
fi

# --- inside the namespace ---------------------------------------------------------------------
if ip -o link show | grep -qv ': lo:'; then
  echo "run.sh: this network has more than loopback; not starting Orthanc here" >&2
  exit 1
fi
ip link set lo up

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-demo-XXXXXX")
chmod 700 "$work"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

say() { printf 'run.sh: %s\n' "$*"; }

# Polls until the URL answers with any HTTP status.
wait_for_http() {
  local url=$1 what=$2 log=$3 tries=300
  until curl -s -o /dev/null "$url"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      say "$what did not start; its log:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# $1 random bytes as hexadecimal text.
random_hex() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }
random_uid() { printf '2.25.%s' "$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')"; }

orthanc_port=8042
cloud_port=8400
node_port=8401
cloud_url=http://127.0.0.1:$cloud_port
organization=org-demo
user_id=user-demo
email=demo@velk-demo.test
password=velk-$(random_hex 6)

# The demo user's own home: the workstation's settings, log, caches and profile live there.
demo_home=$work/home
mkdir -p "$demo_home"/{config,cache,data}
chmod -R 700 "$demo_home"
cache_root="$demo_home/cache/Brelmont/Velk Desktop Workstation"
scope=$(printf '%s|%s' "$organization" "$user_id" | sha256sum | cut -c1-24)

# --- the phantom studies -----------------------------------------------------------------------
phantom=$build/tools/phantom/velk-phantom
studies=$work/studies
cached_uid=$(random_uid)
say "writing the phantom studies"
"$phantom" cbct --out "$studies/cbct-cached" --study-uid "$cached_uid" \
  --patient-name "Demo^Cached CBCT" --patient-id PHANTOM-CBCT \
  --with-cache "$cache_root/$scope/$cached_uid" >/dev/null
"$phantom" cbct --out "$studies/cbct-download" --patient-name "Demo^Downloaded CBCT" \
  --patient-id PHANTOM-CBCT-2 >/dev/null
"$phantom" panoramic --out "$studies/panoramic" >/dev/null
"$phantom" cephalometric --out "$studies/cephalometric" >/dev/null

# --- Orthanc -----------------------------------------------------------------------------------
mkdir -p "$work/orthanc/storage"
cat >"$work/orthanc/orthanc.json" <<EOF
{
  "Name": "velk-demo-orthanc",
  "StorageDirectory": "$work/orthanc/storage",
  "IndexDirectory": "$work/orthanc/storage",
  "HttpPort": $orthanc_port,
  "HttpServerEnabled": true,
  "DicomServerEnabled": false,
  "RemoteAccessAllowed": false,
  "AuthenticationEnabled": false,
  "HttpThreadsCount": 50,
  "StorageCompression": false,
  "SaveJobs": false,
  "Plugins": ["/usr/share/orthanc/plugins/libOrthancDicomWeb.so"],
  "DicomWeb": {"Enable": true, "Root": "/dicom-web/", "EnableWado": false}
}
EOF
/usr/sbin/Orthanc "$work/orthanc/orthanc.json" >"$work/orthanc/orthanc.log" 2>&1 &
pids+=($!)
wait_for_http "http://127.0.0.1:$orthanc_port/system" Orthanc "$work/orthanc/orthanc.log"

say "uploading the studies to Orthanc"
find "$studies" -type f -name '*.dcm' -print0 | sort -z |
  xargs -0 -P 8 -I '{}' curl -sSf -o /dev/null -H 'Content-Type: application/dicom' \
    --data-binary '@{}' "http://127.0.0.1:$orthanc_port/instances"

# --- the gateways: cloud and Local Node --------------------------------------------------------
gateway=$build/tools/gateway/velk-gateway
password_hash=$(printf '%s\n' "$password" | "$gateway" hash-password)
node_secret=$(random_hex 32)
local_node=$(
  cat <<EOF
{"clinicId": "clinic-demo", "name": "Demo clinic node", "baseUrl": "http://127.0.0.1:$node_port",
 "status": "online", "appVersion": "1.4.0", "organizationId": "$organization",
 "sessionSecret": "$node_secret"}
EOF
)
# Writes one gateway's configuration; $1 mode, $2 port, $3 folder.
write_gateway_config() {
  mkdir -p "$3"
  (
    umask 077
    cat >"$3/gateway.json" <<EOF
{
  "listenAddress": "127.0.0.1",
  "port": $2,
  "mode": "$1",
  "orthancUrl": "http://127.0.0.1:$orthanc_port",
  "dataDir": "$3/data",
  "organizations": [{"id": "$organization", "name": "Demo Dental Clinic",
                     "patientIds": ["PHANTOM-CBCT", "PHANTOM-CBCT-2", "PHANTOM-RX"]}],
  "users": [{"id": "$user_id", "email": "$email", "name": "Demo Clinician",
             "role": "admin", "organizationId": "$organization",
             "passwordHash": "$password_hash"}],
  "localNodes": [$local_node],
  "templates": [{"id": "tpl-cbct", "name": "CBCT report",
                 "description": "Cone-beam CT of the jaws", "language": "en", "direction": "ltr"}]
}
EOF
  )
}
start_gateway() {
  write_gateway_config "$1" "$2" "$3"
  "$gateway" --config "$3/gateway.json" >"$3/gateway.log" 2>&1 &
  pids+=($!)
  wait_for_http "http://127.0.0.1:$2/" "velk-gateway ($1)" "$3/gateway.log"
}
start_gateway local-node "$node_port" "$work/node"
start_gateway cloud "$cloud_port" "$work/cloud"

cat <<EOF

  Velk Diagnostic Viewer demo
    e-mail:    $email
    password:  $password
    gateway:   $cloud_url (Local Node http://127.0.0.1:$node_port)
    studies:   Demo^Cached CBCT (in the volume cache), Demo^Downloaded CBCT (from Orthanc),
               a panoramic and a cephalometric radiograph

EOF

# --- the workstation ----------------------------------------------------------------------------
workstation_env=(HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/config"
  XDG_CACHE_HOME="$demo_home/cache" XDG_DATA_HOME="$demo_home/data"
  VELK_API_BASE_URL="$cloud_url")
workstation_log="$demo_home/config/Brelmont/Velk Desktop Workstation/logs/velk-desktop.log"

if [ "$headless" -eq 0 ]; then
  env "${workstation_env[@]}" "$build/workstation/VELKWorkstation" &
  pids+=($!)
  say "the workstation is running; close its window (or press Ctrl+C here) to stop the demo"
  status=0
  wait "${pids[-1]}" || status=$?
  unset 'pids[-1]'
  exit "$status"
fi

# --- headless: a private Xvfb, sign in, open the cached CBCT, take the picture ----------------
drive=$root/scripts/drive-workstation.sh
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$work/xvfb.display" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/xvfb.display" ] && break
  sleep 0.1
done
[ -s "$work/xvfb.display" ] || { say "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/xvfb.display")

env "${workstation_env[@]}" "$build/workstation/VELKWorkstation" >"$work/workstation.out" 2>&1 &
pids+=($!)
"$drive" sign-in "$email" "$password"
"$drive" open-first-study "Cached"
"$drive" wait-for-study
# A moment for the 3D view and the overlays to settle.
sleep 1
mkdir -p "$(dirname "$screenshot")"
"$drive" screenshot "$screenshot"
say "wrote $screenshot"
