// validate.mjs FILE: FILE against the CycloneDX 1.6 JSON schema, strictly, with
// the format's own library. Exits 0 when valid, 1 with the validator's errors
// (each with its JSON path) when not, 2 on a wrong call.
import { readFile } from 'node:fs/promises'
import { Validation } from '@cyclonedx/cyclonedx-library'

// The schema's version, as the library's enumeration of versions spells it.
const VERSION = '1.6'

const files = process.argv.slice(2)
if (files.length !== 1) {
  console.error('usage: validate.mjs FILE')
  process.exit(2)
}
const [file] = files
const validator = new Validation.JsonStrictValidator(VERSION)
let errors
try {
  errors = await validator.validate(await readFile(file, 'utf8'))
} catch (error) {
  console.error(`${file}: cannot be validated: ${error.message}`)
  process.exit(1)
}
if (errors !== null) {
  console.error(`${file}: not valid CycloneDX 1.6:`)
  for (const error of errors) {
    // An enumeration's params list every allowed value: the SPDX list is thousands.
    let params = JSON.stringify(error.params)
    if (params.length > 200) params = `${params.slice(0, 200)}...`
    console.error(`  ${error.instancePath || '/'}: ${error.message} ${params}`)
  }
  process.exit(1)
}
console.log(`${file}: valid CycloneDX 1.6`)
