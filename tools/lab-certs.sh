#!/bin/sh
# Makes the lab's own certificate authority and a certificate for each bench, so that every bench
# serves its page over HTTPS and the lab's Prometheus checks whom it talks to (tls_config: ca_file).
#
#   tools/lab-certs.sh FOLDER BENCH[=NAME,...] ...
#
# BENCH is the bench's host name; after "=" come the other names and addresses the lab reaches it
# by (the address in benches/*.yml must be one of them). In FOLDER:
#   lab-ca.pem            the CA's certificate: give it to Prometheus (ca_file) and to browsers
#   lab-ca.key            the CA's key: keep it off the network; it signs the next bench's certificate
#   BENCH.crt, BENCH.key  for that bench: morvik --serve-cert BENCH.crt --serve-key BENCH.key
# A CA already in FOLDER is used again, so benches are added one at a time; a bench's existing
# certificate is left alone (delete it to make a new one). Keys are readable by the owner only.
#   tools/lab-certs.sh /etc/prometheus/lab-certs bench-7=192.0.2.10 bench-8=192.0.2.11,bench-8.lab
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 FOLDER BENCH[=NAME,...] ..." >&2
    exit 2
fi
dir=$1
shift
command -v openssl >/dev/null || { echo "openssl is not installed" >&2; exit 2; }
mkdir -p "$dir"
umask 077
ca_days=3650
# Browsers take at most 825 days for a server certificate.
bench_days=825

if [ ! -f "$dir/lab-ca.pem" ]; then
    openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days "$ca_days" \
        -subj "/CN=Morvik lab CA" \
        -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -keyout "$dir/lab-ca.key" -out "$dir/lab-ca.pem" 2>/dev/null
    chmod 644 "$dir/lab-ca.pem"
    echo "made $dir/lab-ca.pem"
fi

for bench in "$@"; do
    name=${bench%%=*}
    case $name in
    '' | *[!A-Za-z0-9._-]*) echo "not a bench name: $name" >&2; exit 2 ;;
    esac
    if [ -f "$dir/$name.crt" ]; then
        echo "kept $dir/$name.crt"
        continue
    fi
    # Every name the bench is reached by, as a DNS name or an IP address.
    san="DNS:$name"
    if [ "$bench" != "$name" ]; then
        for alt in $(echo "${bench#*=}" | tr ',' ' '); do
            case $alt in
            *[!0-9.]* ) case $alt in *:*) san="$san,IP:$alt" ;; *) san="$san,DNS:$alt" ;; esac ;;
            *) san="$san,IP:$alt" ;;
            esac
        done
    fi
    ext=$(mktemp)
    printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
        "$san" >"$ext"
    openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=$name" \
        -keyout "$dir/$name.key" -out "$dir/$name.csr" 2>/dev/null
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/lab-ca.pem" -CAkey "$dir/lab-ca.key" \
        -CAcreateserial -days "$bench_days" -sha256 -extfile "$ext" -out "$dir/$name.crt" 2>/dev/null
    rm -f "$ext" "$dir/$name.csr"
    chmod 644 "$dir/$name.crt"
    echo "made $dir/$name.crt ($san)"
done
