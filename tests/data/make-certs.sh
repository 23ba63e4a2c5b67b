#!/bin/sh
# Regenerates the test certificates beside this script: a test certificate authority (ca.pem), a server
# certificate signed by it for localhost and 127.0.0.1 (server.pem, server.key), one signed by it for a name the
# tests never connect to (wrongname.pem, wrongname.key), and a self-signed one for localhost that the
# authority knows nothing of (untrusted.pem, untrusted.key). The authority's key is thrown away.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
days=36500

cat >"$work/ca.ext" <<'END'
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
END

cat >"$work/localhost.ext" <<'END'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
END

cat >"$work/wrongname.ext" <<'END'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:elsewhere.invalid
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
END

cat >"$work/untrusted.ext" <<'END'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
subjectKeyIdentifier = hash
END

newkey() {
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null
}

# The authority.
newkey "$work/ca.key"
openssl req -new -key "$work/ca.key" -subj "/O=Vornik Connect tests/CN=Vornik Connect Test CA" -out "$work/ca.csr"
openssl x509 -req -in "$work/ca.csr" -signkey "$work/ca.key" -days $days -sha256 \
    -extfile "$work/ca.ext" -out "$here/ca.pem"

# signed NAME SUBJECT-CN EXTENSIONS: a certificate under the authority.
signed() {
    newkey "$here/$1.key"
    openssl req -new -key "$here/$1.key" -subj "/O=Vornik Connect tests/CN=$2" -out "$work/$1.csr"
    openssl x509 -req -in "$work/$1.csr" -CA "$here/ca.pem" -CAkey "$work/ca.key" -set_serial "0x$(openssl rand -hex 8)" \
        -days $days -sha256 -extfile "$work/$3" -out "$here/$1.pem"
}

signed server localhost localhost.ext
signed wrongname elsewhere.invalid wrongname.ext

# Self-signed, for the right names, but under no authority the client trusts.
newkey "$here/untrusted.key"
openssl req -new -key "$here/untrusted.key" -subj "/O=Somebody else/CN=localhost" -out "$work/untrusted.csr"
openssl x509 -req -in "$work/untrusted.csr" -signkey "$here/untrusted.key" -days $days -sha256 \
    -extfile "$work/untrusted.ext" -out "$here/untrusted.pem"
