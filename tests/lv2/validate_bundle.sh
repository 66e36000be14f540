#!/bin/sh
# The bundle's description checked against the installed LV2 vocabulary (Debian lv2-dev's
# lv2_validate, which runs sordi's sord_validate): it must report no error.
#   validate_bundle.sh BUNDLE_DIR
bundle=$1
if ! command -v lv2_validate >/dev/null || ! command -v sord_validate >/dev/null; then
    echo "lv2_validate or sord_validate (Debian lv2-dev, sordi) missing: skipped"
    exit 77
fi
out=$(lv2_validate "$bundle/manifest.ttl" "$bundle/driftwane.ttl" "$bundle/presets.ttl" 2>&1)
echo "$out" | grep -v '^Skipping file'
echo "$out" | grep -q '^Found 0 errors' || exit 1
if echo "$out" | grep -qi '^error'; then exit 1; fi
exit 0
